#pragma once

#include "dorsk/base/clock.h"
#include "dorsk/core/frame_channel.h"
#include "dorsk/platform/sound.h"

namespace dorsk::audio {

/// What a sound device records, in frames of 10 ms. `next_frame` never fails: when the device or
/// the sound server goes away, the stream ends. Destroying the source releases the device.
class CaptureSource : public AudioSource {
 public:
  SourceInfo info() const final { return info_; }
  CoreResult<std::optional<AudioFrame>> next_frame(std::stop_token stop) final;

  /// Capture times count from this instant of the machine's own clock.
  Instant origin() const { return origin_; }

 protected:
  enum class Channels { AsRecorded, Mono };

  explicit CaptureSource(SourceInfo info) : info_(std::move(info)) {}

  Result<void, platform::CaptureError> start(platform::SoundSystem& sound,
                                             const platform::InputDevice& device, Channels channels,
                                             std::stop_token stop);

 private:
  const SourceInfo info_;
  const Instant origin_ = std::chrono::steady_clock::now();
  FrameChannel channel_;
  std::unique_ptr<platform::CaptureStream> stream_;  // Feeds the channel, so it goes first.
};

}  // namespace dorsk::audio
