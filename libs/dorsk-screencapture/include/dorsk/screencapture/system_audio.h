#pragma once

#include "dorsk/audio/capture_source.h"

namespace dorsk::screencapture {

class SystemAudioSource;

/// Sets no time limit of its own, and fails as soon as `stop` is requested; the token governs the
/// start only. Every error is of the kind `Audio`.
CoreResult<std::unique_ptr<SystemAudioSource>> start_system_audio_capture(
    platform::SoundSystem& sound, std::stop_token stop = {});

/// What the machine plays, such as the other side of a call: mono at 48 kHz.
class SystemAudioSource final : public audio::CaptureSource {
  friend CoreResult<std::unique_ptr<SystemAudioSource>> start_system_audio_capture(
      platform::SoundSystem&, std::stop_token);

 public:
  SystemAudioSource() : CaptureSource({"System audio", SourceKind::System}) {}
};

}  // namespace dorsk::screencapture
