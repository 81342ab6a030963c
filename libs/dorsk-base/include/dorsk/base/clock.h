#pragma once

#include <memory>
#include <stop_token>
#include <string>

#include "dorsk/base/duration.h"

namespace dorsk {

using Instant = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;

/// The time, for whatever waits or expires. Injected, so that no test waits out a real interval.
/// Safe to call from any thread.
class Clock {
 public:
  virtual ~Clock() = default;

  /// Monotonic; does not advance while the machine sleeps.
  virtual Instant now() const = 0;
  virtual WallTime wall_now() const = 0;

  /// Returns true when the time has passed, false as soon as a stop is requested.
  virtual bool sleep_for(Duration duration, std::stop_token stop) const = 0;

  /// The real time that `duration` of this clock takes, for time limits kept by the system.
  virtual Duration to_real(Duration duration) const { return duration; }

  std::int64_t unix_seconds() const { return wall_now().time_since_epoch() / 1s; }
  std::int64_t unix_millis() const { return wall_now().time_since_epoch() / 1ms; }
};

/// The machine's own clock.
std::shared_ptr<const Clock> system_clock();

/// A clock on which intervals pass `speed` times faster. Its date stays the real one, so it
/// agrees with servers and files.
std::shared_ptr<const Clock> accelerated_clock(double speed);

/// `time` in the local time zone, written with a `strftime` pattern.
std::string format_local_time(WallTime time, const char* pattern);

}  // namespace dorsk
