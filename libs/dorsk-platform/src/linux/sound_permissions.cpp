#include "dorsk/base/clock.h"
#include "dorsk/base/thread.h"
#include "dorsk/platform/sound.h"

namespace dorsk::platform {
namespace {

template <class Query>
bool succeeds_in_time(Query query) {
  std::stop_source give_up;
  const Thread timer("sound-query", [&](std::stop_token answered) {
    if (system_clock()->sleep_for(2s, answered)) give_up.request_stop();
  });
  return query(give_up.get_token());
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
