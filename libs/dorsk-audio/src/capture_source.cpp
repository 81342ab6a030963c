/*
 * Carries sound from the device's callbacks to the reader through a frame channel. The sample
 * callback stamps and pushes each block, and next_frame takes it out on the reader's side. A
 * stream error and a requested stop both close the channel, which is how the reader learns of the
 * end.
 */
#include "dorsk/audio/capture_source.h"

#include "dorsk/audio/dsp.h"
#include "dorsk/base/log.h"

namespace dorsk::audio {

CoreResult<std::optional<AudioFrame>> CaptureSource::next_frame(std::stop_token stop) {
  // A reader that lags would otherwise go on hearing what is said after the stop.
  if (stop.stop_requested()) channel_.close_frame_channel();
  return channel_.recv_frame(std::move(stop));
}

Result<void, platform::CaptureError> CaptureSource::start(platform::SoundSystem& sound,
                                                          const platform::InputDevice& device,
                                                          Channels channels, std::stop_token stop) {
  // The callback outlives this call, so it holds a copy of the device; it also holds the address
  // of the source, which must not move.
  auto on_samples = [this, device, channels](SampleView samples) {
    // Taken on delivery, so it tells when the block arrived, not when its first sample was
    // recorded.
    const Duration now = std::chrono::steady_clock::now() - origin_;
    channel_.push_frame(
        channels == Channels::Mono
            ? AudioFrame{downmix_to_mono(samples, device.channels), now, device.sample_rate, 1}
            : AudioFrame{
                  {samples.begin(), samples.end()}, now, device.sample_rate, device.channels});
  };
  auto on_error = [this](const std::string& error) {
    print_diagnostic("dorsk: {} stream error, closing source: {}",
                     info_.kind == SourceKind::Mic ? "microphone" : "system audio", error);
    channel_.close_frame_channel();
  };
  stream_ = TRY(sound.capture(device, {on_samples, on_error}, std::move(stop)));
  return {};
}

}  // namespace dorsk::audio
