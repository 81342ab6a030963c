#include "dorsk/core/signal_level.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace dorsk {
namespace {

constexpr std::size_t kFrame = kSpeechRate / 50;

float rms(SampleView frame) {
  const float energy = std::inner_product(frame.begin(), frame.end(), frame.begin(), 0.0F);
  return std::sqrt(energy / static_cast<float>(frame.size()));
}

/// The last, shorter frame counts as well.
template <class Visit>
void for_each_frame(SampleView samples, Visit visit) {
  for (std::size_t at = 0; at < samples.size(); at += kFrame) {
    const std::size_t size = std::min(kFrame, samples.size() - at);
    visit(SampleRange{at, at + size}, rms(samples.subspan(at, size)));
  }
}

}  // namespace

float noise_floor(SampleView recording) {
  std::vector<float> levels;
  levels.reserve(recording.size() / kFrame + 1);
  for_each_frame(recording, [&](SampleRange, float level) { levels.push_back(level); });
  if (levels.empty()) return 0;
  const auto tenth = levels.begin() + static_cast<std::ptrdiff_t>(levels.size() / 10);
  std::ranges::nth_element(levels, tenth);
  return *tenth;
}

std::optional<SampleRange> audible_part(SampleView stretch, float floor) {
  // Twice the floor's level is 6 dB: steady noise seldom gets there, and speech always does.
  // Below the quietest sample of 16-bit sound there is nothing at all.
  constexpr float kAboveFloor = 2;
  constexpr float kDigitalSilence = 1.0F / 32768;
  const float needed = std::max(floor * kAboveFloor, kDigitalSilence);
  std::optional<SampleRange> audible;
  for_each_frame(stretch, [&](SampleRange frame, float level) {
    if (level <= needed) return;
    if (!audible) audible = frame;
    audible->end = frame.end;
  });
  return audible;
}

}  // namespace dorsk
