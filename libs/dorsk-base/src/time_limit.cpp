/*
 * Requests one stop from two causes, the outer token or the clock's elapsed limit, and marks only
 * the second as expired.
 */
#include "dorsk/base/time_limit.h"

namespace dorsk {

TimeLimit::TimeLimit(const Clock& clock, Duration limit, const std::stop_token& outer)
    : follow_outer_(outer, [this] { source_.request_stop(); }),
      timer_("time-limit", [this, &clock, limit](const std::stop_token& no_longer_needed) {
        if (!clock.sleep_for(limit, no_longer_needed)) return;
        // Set before the stop, so that code woken by the stop already finds the mark.
        expired_ = true;
        source_.request_stop();
      }) {}

}  // namespace dorsk
