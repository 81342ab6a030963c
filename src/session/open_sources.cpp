/*
 * Opens the microphone and then the second source, each under its own time limit, and returns them
 * already recording. The two are treated differently on failure: a named or default input that
 * does not open fails the whole call, while missing system audio becomes a notice as long as the
 * microphone is there. Running one after the other, the waits add up, to 5 + 6 = 11 seconds with
 * system audio.
 */
#include "session/open_sources.h"

#include "dorsk/audio/microphone.h"
#include "dorsk/base/time_limit.h"
#include "dorsk/screencapture/system_audio.h"

namespace dorsk::session {
namespace {

using Source = std::unique_ptr<audio::CaptureSource>;

constexpr auto kMicrophoneLimit = 5s;
constexpr auto kSystemAudioLimit = 6s;

Result<Source> start_microphone_with_timeout(platform::SoundSystem& sound,
                                             const std::optional<std::string>& name,
                                             const Clock& clock, const std::stop_token& stop) {
  const TimeLimit limit(clock, kMicrophoneLimit, stop);
  auto opened = name ? audio::open_named_microphone(sound, *name, limit.stop_token())
                     : audio::open_default_microphone(sound, limit.stop_token());
  // Success is looked at before the limit, so a device that opened at the last moment is kept. The
  // limit only chooses between the device's own error and the advice below.
  if (opened) return std::move(*opened);
  if (!limit.expired()) return fail(format_core_error(opened.error()));
  return fail(
      "microphone didn't start within {}s — it may be held by another app or the sound server is "
      "wedged. Restart the app, or check that PulseAudio or PipeWire is running",
      kMicrophoneLimit.count());
}

CoreResult<Source> start_system_audio(platform::SoundSystem& sound, const Clock& clock,
                                      const std::stop_token& stop) {
  const TimeLimit limit(clock, kSystemAudioLimit, stop);
  auto started = screencapture::start_system_audio_capture(sound, limit.stop_token());
  if (started) return std::move(*started);
  if (!limit.expired()) return fail(started.error());
  return audio_failure(
      "the default output's monitor did not start within {}s "
      "(PulseAudio or PipeWire may be wedged)",
      kSystemAudioLimit.count());
}

}  // namespace

Result<OpenSources> open_sources(platform::SoundSystem& sound, const DeviceChoice& devices,
                                 const std::stop_token& stop,
                                 const std::shared_ptr<const Clock>& clock) {
  OpenSources sources;
  if (devices.mic != kMicOffId) {
    Source mic = TRY(start_microphone_with_timeout(sound, devices.mic, *clock, stop));
    // Read before the move, which leaves `mic` null. Without a microphone the start stays unset.
    sources.capture_start = mic->origin();
    sources.mic = std::move(mic);
  }

  if (devices.system == kSystemAudioId) {
    if (auto system = start_system_audio(sound, *clock, stop)) {
      sources.system = std::move(*system);
    } else {
      sources.notice = fmt::format("System audio unavailable ({}) — capturing the microphone only.",
                                   format_core_error(system.error()));
    }
  } else if (devices.system) {
    // Reached only with a name, since an empty choice would otherwise open the default input a
    // second time. On failure the microphone opened above is released with `sources`.
    sources.system = TRY(start_microphone_with_timeout(sound, devices.system, *clock, stop));
  }

  // With the microphone off, the system audio notice becomes the error.
  if (sources.mic || sources.system) return sources;
  return fail(
      sources.notice.value_or("no audio source — enable the microphone or select meeting audio"));
}

}  // namespace dorsk::session
