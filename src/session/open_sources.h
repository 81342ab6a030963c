#pragma once

#include "dorsk/base/clock.h"
#include "dorsk/core/audio.h"
#include "dorsk/platform/sound.h"
#include "session/live_settings.h"

namespace dorsk::session {

/// At least one of the two sources is there, and already recording.
struct OpenSources {
  std::unique_ptr<AudioSource> mic;
  std::unique_ptr<AudioSource> system;
  std::optional<Instant> capture_start;  ///< The microphone's.
  std::optional<std::string> notice;     ///< Why the session has to do without system audio.
};

/// Waits a few seconds at most for each device. Devices take real time, so the clock is the
/// machine's own even where the rest of the program runs on a faster one.
Result<OpenSources> open_sources(platform::SoundSystem& sound, const DeviceChoice& devices,
                                 const std::stop_token& stop,
                                 const std::shared_ptr<const Clock>& clock = system_clock());

}  // namespace dorsk::session
