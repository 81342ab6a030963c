/*
 * Opens an input device, either the system's default or one chosen by name, as a started
 * MicrophoneSource, and lists the names to choose from. Both ways of choosing end in
 * open_microphone(), so a source is returned only once it runs.
 */
#include "dorsk/audio/microphone.h"

#include <algorithm>

#include "dorsk/base/log.h"

namespace dorsk::audio {

MicrophoneResult open_microphone(platform::SoundSystem& sound, const platform::InputDevice& device,
                                 std::stop_token stop) {
  // A device without a name is labelled "input".
  auto source = std::make_unique<MicrophoneSource>(device.name.empty() ? "input" : device.name);
  const auto started =
      source->start(sound, device, MicrophoneSource::Channels::AsRecorded, std::move(stop));
  if (started) return source;
  // The error says which step failed, so that the message can tell a stream that could not be
  // built from one that could not be played.
  const auto& [step, message] = started.error();
  return step == platform::CaptureError::Step::Build
             ? audio_failure("build input stream: {}", message)
             : audio_failure("play stream: {}", message);
}

MicrophoneResult open_default_microphone(platform::SoundSystem& sound, std::stop_token stop) {
  const auto device = sound.default_input(stop);
  // The reason for a failed query goes to the log only. The caller gets the same error as when
  // there is no default device.
  if (!device) print_diagnostic("dorsk: {}", device.error());
  if (!device || !*device) return audio_failure("no default input device");
  return open_microphone(sound, **device, std::move(stop));
}

MicrophoneResult open_named_microphone(platform::SoundSystem& sound, std::string_view name,
                                       std::stop_token stop) {
  const auto devices = sound.input_devices(stop);
  if (!devices) return audio_failure("enumerate input devices: {}", devices.error());
  // If several devices share the name, the first one listed is taken.
  const auto device = std::ranges::find(*devices, name, &platform::InputDevice::name);
  // An empty name is refused even if it matches a nameless device, in keeping with
  // input_device_names(), which leaves those out.
  if (name.empty() || device == devices->end()) {
    return audio_failure("input device '{}' not found", name);
  }
  return open_microphone(sound, *device, std::move(stop));
}

std::vector<std::string> input_device_names(platform::SoundSystem& sound, std::stop_token stop) {
  std::vector<std::string> names;
  // A failed query gives an empty list here, not an error.
  if (const auto devices = sound.input_devices(std::move(stop))) {
    for (const platform::InputDevice& device : *devices) {
      if (!device.name.empty()) names.push_back(device.name);
    }
  }
  return names;
}

}  // namespace dorsk::audio
