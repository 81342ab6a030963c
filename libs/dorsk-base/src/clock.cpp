/*
 * Provides a clock whose monotonic time can run faster than real time, and formats wall times.
 * Durations are in the clock's own time; a sleep is converted to real time, so both stay in step.
 * Wall time is not scaled.
 */
#include "dorsk/base/clock.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <ctime>

namespace dorsk {
namespace {

class RealClock final : public Clock {
 public:
  explicit RealClock(double speed) : speed_(speed) {}

  Instant now() const override {
    const Instant real = std::chrono::steady_clock::now();
    // At speed 3, with 10 s gone since `origin_`, this adds 10 * 2 = 20 s, so the clock shows 30 s
    // gone.
    return real + duration_from_seconds(to_seconds(real - origin_) * (speed_ - 1));
  }

  WallTime wall_now() const override { return std::chrono::system_clock::now(); }

  bool sleep_for(Duration duration, std::stop_token stop) const override {
    constexpr Duration kLongestSleep = 24h * 365 * 100;  // Keeps the deadline from overflowing.
    std::mutex mutex;
    std::unique_lock lock(mutex);
    // The predicate stays false, so a spurious wakeup does not end the sleep; only the deadline or
    // a stop does.
    std::condition_variable_any().wait_for(lock, stop, std::min(to_real(duration), kLongestSleep),
                                           [] { return false; });
    return !stop.stop_requested();
  }

  Duration to_real(Duration duration) const override {
    return duration_from_seconds(to_seconds(duration) / speed_);
  }

 private:
  double speed_;
  Instant origin_ = std::chrono::steady_clock::now();
};

}  // namespace

std::shared_ptr<const Clock> system_clock() { return std::make_shared<RealClock>(1); }

std::shared_ptr<const Clock> accelerated_clock(double speed) {
  return std::make_shared<RealClock>(std::max(speed, 1.0));
}

std::string format_local_time(WallTime time, const char* pattern) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm fields{};
  std::array<char, 128> text{};
  // Falls back to UTC when the local zone cannot be applied.
  if (!localtime_r(&seconds, &fields) && !gmtime_r(&seconds, &fields)) return "unknown";
  if (std::strftime(text.data(), text.size(), pattern, &fields) == 0) return "unknown";
  return text.data();
}

}  // namespace dorsk
