#include "dorsk/base/time_limit.h"
#include "dorsk/platform/sound.h"

namespace dorsk::platform {
namespace {

template <class Query>
bool succeeds_in_time(Query query) {
  const auto clock = system_clock();
  return query(TimeLimit(*clock, 2s).stop_token());
}

}  // namespace

bool microphone_permitted(SoundSystem& sound) {
  // Having no microphone is not being denied one.
  return succeeds_in_time(
      [&](std::stop_token stop) { return sound.input_devices(stop).has_value(); });
}

bool system_audio_permitted(SoundSystem& sound) {
  return succeeds_in_time([&](std::stop_token stop) {
    return sound.playback_monitor(stop).value_or(std::nullopt).has_value();
  });
}

}  // namespace dorsk::platform
