#include "session/assist_mix.h"

#include <algorithm>
#include <cmath>

namespace dorsk::session {
namespace {

/// The secondary stream is never more than half a second behind.
constexpr std::ptrdiff_t kLongestBacklog = AssistMixSource::kRate / 2;
constexpr float kAttack = 0.7F;
constexpr float kRelease = 0.1F;
constexpr float kSilence = 0.0001F;

}  // namespace

void AssistMixSource::Tap::follow(SampleView block) {
  float peak = 0;
  for (const float sample : block) peak = std::max(peak, std::abs(sample));
  envelope += (peak > envelope ? kAttack : kRelease) * (peak - envelope);
}

Samples AssistMixSource::take_secondary(std::size_t count) {
  if (!secondary_.channel) return {};
  while (const auto frame = secondary_.channel->try_recv_frame()) {
    const Samples samples = secondary_.resampler.resample_frame(*frame);
    backlog_.insert(backlog_.end(), samples.begin(), samples.end());
  }
  if (std::ssize(backlog_) > kLongestBacklog) {
    backlog_.erase(backlog_.begin(), backlog_.end() - kLongestBacklog);
  }
  const auto end = backlog_.begin() + static_cast<std::ptrdiff_t>(std::min(count, backlog_.size()));
  Samples taken(backlog_.begin(), end);
  backlog_.erase(backlog_.begin(), end);
  return taken;
}

CoreResult<std::optional<AudioFrame>> AssistMixSource::next_frame(std::stop_token stop) {
  const auto frame = primary_.channel->recv_frame(std::move(stop));
  if (!frame) return std::nullopt;
  Samples mix = primary_.resampler.resample_frame(*frame);
  Samples other = take_secondary(mix.size());
  other.resize(mix.size());

  primary_.follow(mix);
  secondary_.follow(other);
  const float level = primary_.envelope + secondary_.envelope;
  const float primary_gain = level < kSilence ? 0.5F : primary_.envelope / level;
  const float secondary_gain = level < kSilence ? 0.5F : secondary_.envelope / level;
  for (std::size_t i = 0; i < mix.size(); ++i) {
    mix[i] = std::clamp(primary_gain * mix[i] + secondary_gain * other[i], -1.0F, 1.0F);
  }
  return AudioFrame{std::move(mix), frame->captured_at, kRate};
}

}  // namespace dorsk::session
