/*
 * Finds out whether sound may be captured by asking the sound system for its devices under a
 * two-second limit.
 */
#include "dorsk/base/time_limit.h"
#include "dorsk/platform/sound.h"

namespace dorsk::platform {
namespace {

constexpr Duration kPatience = 2s;

}  // namespace

bool microphone_permitted(SoundSystem& sound) {
  const auto clock = system_clock();
  const TimeLimit limit(*clock, kPatience);
  // Having no microphone is not being denied one.
  return sound.input_devices(limit.stop_token()).has_value();
}

bool system_audio_permitted(SoundSystem& sound) {
  const auto clock = system_clock();
  const TimeLimit limit(*clock, kPatience);
  // A failed query and a successful one that finds no monitor both become false.
  return sound.playback_monitor(limit.stop_token()).value_or(std::nullopt).has_value();
}

}  // namespace dorsk::platform
