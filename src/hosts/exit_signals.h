#pragma once

#include <functional>

#include "dorsk/base/thread.h"

namespace dorsk::hosts {

/// While it lives, SIGINT, SIGTERM and SIGHUP call `on_signal`, on a thread of its own, instead of
/// ending the process. There is one at a time.
class ExitSignals {
 public:
  explicit ExitSignals(std::function<void()> on_signal);
  ~ExitSignals();

 private:
  Thread watcher_;
};

}  // namespace dorsk::hosts
