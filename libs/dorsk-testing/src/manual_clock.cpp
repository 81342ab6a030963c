/*
 * Derives both times from one elapsed duration behind a lock, which moves only through `advance`
 * or a sleep that advances.
 */
#include "dorsk/testing/manual_clock.h"

namespace dorsk::testing {

Instant ManualClock::now() const { return Instant(1h + state_.lock()->elapsed); }

WallTime ManualClock::wall_now() const { return WallTime(1741079107s + state_.lock()->elapsed); }

bool ManualClock::sleep_for(Duration duration, std::stop_token stop) const {
  auto state = state_.lock();
  state->sleeps.push_back(duration);
  // Saturates so that an extremely long sleep cannot overflow into an end that has already passed.
  const Duration end = saturating_add(state->elapsed, duration);
  if (sleep_ == Sleep::Advances) state->elapsed = end;
  moved_.wait(state, stop, [&] { return state->elapsed >= end; });
  // False after a stop request, even if the time was also reached.
  return !stop.stop_requested();
}

void ManualClock::advance(Duration duration) {
  state_.lock()->elapsed += duration;
  moved_.notify_all();
}

}  // namespace dorsk::testing
