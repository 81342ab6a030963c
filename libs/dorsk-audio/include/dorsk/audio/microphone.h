#pragma once

#include "dorsk/audio/capture_source.h"

// These functions set no time limit of their own; they fail as soon as `stop` is requested. The
// token governs the opening only. Every error is of the kind `Audio`.

namespace dorsk::audio {

class MicrophoneSource;
using MicrophoneResult = CoreResult<std::unique_ptr<MicrophoneSource>>;

MicrophoneResult open_microphone(platform::SoundSystem& sound, const platform::InputDevice& device,
                                 std::stop_token stop = {});
MicrophoneResult open_default_microphone(platform::SoundSystem& sound, std::stop_token stop = {});
/// The first input device with exactly this name.
MicrophoneResult open_named_microphone(platform::SoundSystem& sound, std::string_view name,
                                       std::stop_token stop = {});

/// What `open_named_microphone` accepts; nothing when the sound server cannot be asked.
std::vector<std::string> input_device_names(platform::SoundSystem& sound,
                                            std::stop_token stop = {});

/// An input device, at its own rate and with all its channels.
class MicrophoneSource final : public CaptureSource {
  friend MicrophoneResult open_microphone(platform::SoundSystem&, const platform::InputDevice&,
                                          std::stop_token);

 public:
  explicit MicrophoneSource(std::string name) : CaptureSource({std::move(name), SourceKind::Mic}) {}
};

}  // namespace dorsk::audio
