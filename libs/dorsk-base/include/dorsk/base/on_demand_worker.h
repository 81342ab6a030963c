#pragma once

#include "dorsk/base/channel.h"
#include "dorsk/base/thread.h"

namespace dorsk {

/// Runs one job on its own thread whenever it is asked to. A run always begins after the request
/// that it serves, and requests that pile up share one. A panic ends only that run. Destroying the
/// worker stops and joins it.
class OnDemandWorker {
 public:
  /// Call once. Requests made earlier are served now.
  void start(const std::string& name, std::function<void(const std::stop_token&)> job);

  /// Never waits. Safe to call from any thread.
  void request() { requests_.send({}); }

  /// Waits for the run in progress; there are no more after it.
  void stop() { thread_ = Thread(); }

 private:
  Channel<std::monostate> requests_;
  Thread thread_;
};

}  // namespace dorsk
