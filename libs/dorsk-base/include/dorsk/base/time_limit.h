#pragma once

#include <atomic>

#include "dorsk/base/clock.h"
#include "dorsk/base/thread.h"

namespace dorsk {

/// Bounds a call that takes a stop token: its token is stopped when `limit` has passed or `outer`
/// is stopped. The clock must outlive it.
class TimeLimit {
 public:
  TimeLimit(const Clock& clock, Duration limit, const std::stop_token& outer = {});

  std::stop_token stop_token() const { return source_.get_token(); }
  /// Whether it was the time that ran out.
  bool expired() const { return expired_; }

 private:
  std::stop_source source_;
  std::atomic<bool> expired_ = false;
  std::stop_callback<std::function<void()>> follow_outer_;
  Thread timer_;
};

}  // namespace dorsk
