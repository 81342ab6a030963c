/*
 * Starts capturing what the machine plays, by opening the playback monitor as if it were an input
 * device.
 */
#include "dorsk/screencapture/system_audio.h"

namespace dorsk::screencapture {

CoreResult<std::unique_ptr<SystemAudioSource>> start_system_audio_capture(
    platform::SoundSystem& sound, std::stop_token stop) {
  const auto monitor = sound.playback_monitor(stop);
  if (!monitor) return audio_failure("start capture: {}", monitor.error());
  // The query can succeed and still find no monitor, so both layers are checked before the value
  // is used.
  if (!*monitor) return audio_failure("start capture: no audio output available");

  // A copy, whose format is set to 48 kHz stereo; the source is started as mono.
  platform::InputDevice device = **monitor;
  device.sample_rate = 48000;
  device.channels = 2;
  auto source = std::make_unique<SystemAudioSource>();
  const auto started =
      source->start(sound, device, SystemAudioSource::Channels::Mono, std::move(stop));
  if (!started) return audio_failure("start capture: {}", started.error().message);
  return source;
}

}  // namespace dorsk::screencapture
