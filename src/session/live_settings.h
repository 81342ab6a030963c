#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "dorsk/base/file.h"
#include "dorsk/base/guarded.h"

namespace dorsk::session {

// Device choices that name no device.
inline constexpr const char* kSystemAudioId = "__dorsk_system_audio__";
inline constexpr const char* kMicOffId = "__dorsk_mic_off__";

struct DeviceChoice {
  /// An input device's name or `kMicOffId`; none is the default input.
  std::optional<std::string> mic;
  /// An input device's name or `kSystemAudioId`; none is no second source.
  std::optional<std::string> system = kSystemAudioId;
};

struct Decoding {
  std::string prompt;
  bool accurate = false;
};

/// What the user has chosen for the next session. Kept in memory only.
struct LiveSettings {
  /// Also the language of files and dictation; empty or "auto" detects it.
  Guarded<std::string> language;
  Guarded<std::optional<std::string>> denoiser;
  Guarded<std::optional<std::string>> diarization_model;
  Guarded<Decoding> decoding;
  Guarded<DeviceChoice> devices;
};

/// The settings of one session, which later changes do not reach.
struct LiveSettingsSnapshot {
  std::string language;
  bool denoise = false;
  std::optional<Path> diarization_model_dir;
  Decoding decoding;
};

/// Fails when the speaker model is not installed.
Result<LiveSettingsSnapshot> snapshot_settings(const LiveSettings& settings,
                                               const Path& models_dir);

/// The only settings that act on a running session. Its sources share the flags.
struct MuteFlags {
  std::shared_ptr<std::atomic<bool>> mic = std::make_shared<std::atomic<bool>>();
  std::shared_ptr<std::atomic<bool>> system = std::make_shared<std::atomic<bool>>();
};

}  // namespace dorsk::session
