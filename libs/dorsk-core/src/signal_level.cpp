#include "dorsk/core/signal_level.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace dorsk {
namespace {

constexpr std::size_t kFrame = kSpeechRate / 50;

/// One second-order section of a Butterworth high-pass, in the form of the audio cookbook.
class HighPassSection {
 public:
  HighPassSection(double corner, double q) {
    const double w0 = 2 * std::numbers::pi * corner / kSpeechRate;
    const double alpha = std::sin(w0) / (2 * q);
    const double a0 = 1 + alpha;
    b0_ = (1 + std::cos(w0)) / 2 / a0;
    b1_ = -2 * b0_;
    a1_ = -2 * std::cos(w0) / a0;
    a2_ = (1 - alpha) / a0;
  }

  double filter(double in) {
    // In digital silence the state would decay into denormal numbers, which are very slow.
    constexpr double kNegligible = 1e-30;
    const double out = b0_ * (in + x2_) + b1_ * x1_ - a1_ * y1_ - a2_ * y2_;
    x2_ = std::exchange(x1_, in);
    y2_ = std::exchange(y1_, std::abs(out) < kNegligible ? 0 : out);
    return y1_;
  }

 private:
  double b0_, b1_, a1_, a2_;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

/// A fourth-order high-pass at 150 Hz: 50 Hz comes out 38 dB lower, and a male voice's lowest
/// harmonics only a little.
class SpeechBand {
 public:
  float filter(float in) { return static_cast<float>(second_.filter(first_.filter(in))); }

 private:
  static constexpr double kCorner = 150;
  HighPassSection first_{kCorner, 0.5412};
  HighPassSection second_{kCorner, 1.3066};
};

/// The RMS of each 20 ms in the band of speech; the last, shorter frame counts as well.
std::vector<float> frame_levels(SampleView recording) {
  SpeechBand band;
  std::vector<float> levels;
  levels.reserve(recording.size() / kFrame + 1);
  for (std::size_t at = 0; at < recording.size(); at += kFrame) {
    const SampleView frame = recording.subspan(at, std::min(kFrame, recording.size() - at));
    double energy = 0;
    for (const float sample : frame) {
      const double filtered = band.filter(sample);
      energy += filtered * filtered;
    }
    levels.push_back(static_cast<float>(std::sqrt(energy / static_cast<double>(frame.size()))));
  }
  // Where the recording starts, the filter rings for some milliseconds as if at a click.
  if (levels.size() > 1) levels.front() = levels[1];
  return levels;
}

float tenth_lowest(std::vector<float> levels) {
  if (levels.empty()) return 0;
  const auto tenth = levels.begin() + static_cast<std::ptrdiff_t>(levels.size() / 10);
  std::ranges::nth_element(levels, tenth);
  return *tenth;
}

}  // namespace

SpeechLevels::SpeechLevels(SampleView recording)
    : levels_(frame_levels(recording)),
      size_(recording.size()),
      quiet_level_(tenth_lowest(levels_)) {}

float SpeechLevels::quiet_level() const { return quiet_level_; }

std::vector<SampleRange> SpeechLevels::audible_parts(SampleRange range) const {
  // Twice the quiet level is 6 dB: steady noise seldom gets there, and speech always does.
  // Below the quietest sample of 16-bit sound there is nothing at all.
  constexpr float kAboveQuiet = 2;
  constexpr float kDigitalSilence = 1.0F / 32768;
  constexpr std::size_t kLongestPause = std::size_t{2} * kSpeechRate;
  const float needed = std::max(quiet_level_ * kAboveQuiet, kDigitalSilence);
  const std::size_t first = range.begin / kFrame;
  const std::size_t last =
      std::min((std::min(range.end, size_) + kFrame - 1) / kFrame, levels_.size());
  std::vector<SampleRange> parts;
  for (std::size_t frame = first; frame < last; ++frame) {
    if (levels_[frame] <= needed) continue;
    const SampleRange samples{frame * kFrame, std::min((frame + 1) * kFrame, size_)};
    if (parts.empty() || samples.begin - parts.back().end >= kLongestPause)
      parts.push_back(samples);
    parts.back().end = samples.end;
  }
  return parts;
}

}  // namespace dorsk
