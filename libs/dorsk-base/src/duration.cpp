/*
 * Converts and adds durations, clamping at the ends of the range instead of wrapping.
 */
#include "dorsk/base/duration.h"

#include <algorithm>

#include "dorsk/base/numbers.h"

namespace dorsk {

Duration duration_from_seconds(double seconds) {
  // 1.5 becomes 1,500,000,000 ns; a negative number becomes zero.
  return std::max(Duration(saturating_cast<Duration::rep>(std::round(seconds * 1e9))), 0ns);
}

Duration duration_from_millis(std::uint64_t millis) {
  // Checked before converting, since the change to nanoseconds multiplies by a million and could
  // overflow.
  if (millis > to_millis(Duration::max())) return Duration::max();
  return std::chrono::milliseconds(millis);
}

double to_seconds(Duration duration) { return std::chrono::duration<double>(duration).count(); }

std::uint64_t to_millis(Duration duration) { return std::max(duration, 0ns) / 1ms; }

Duration saturating_add(Duration a, Duration b) {
  Duration::rep sum = 0;
  return __builtin_add_overflow(a.count(), b.count(), &sum) ? Duration::max() : Duration(sum);
}

Duration saturating_sub(Duration a, Duration b) { return a > b ? a - b : 0ns; }

}  // namespace dorsk
