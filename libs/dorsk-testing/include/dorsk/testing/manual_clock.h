#pragma once

#include <condition_variable>
#include <vector>

#include "dorsk/base/clock.h"
#include "dorsk/base/guarded.h"

namespace dorsk::testing {

/// A clock that only moves when told to. It starts at 2025-03-04 09:05:07 UTC.
class ManualClock final : public Clock {
 public:
  enum class Sleep {
    Blocks,    ///< Until `advance` has moved the clock far enough.
    Advances,  ///< Moves the clock itself and returns at once.
  };

  explicit ManualClock(Sleep sleep = Sleep::Blocks) : sleep_(sleep) {}

  Instant now() const override;
  WallTime wall_now() const override;
  bool sleep_for(Duration duration, std::stop_token stop) const override;

  void advance(Duration duration);
  /// Every sleep asked for so far, in order.
  std::vector<Duration> sleeps() const { return state_.lock()->sleeps; }

 private:
  struct State {
    Duration elapsed{};
    std::vector<Duration> sleeps;
  };

  Sleep sleep_;
  Guarded<State> state_;
  mutable std::condition_variable_any moved_;
};

}  // namespace dorsk::testing
