#pragma once

#include <functional>
#include <list>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "dorsk/base/duration.h"
#include "dorsk/base/guarded.h"

namespace dorsk {

/// A named thread whose panics are logged. Destroying it requests a stop and joins.
class Thread {
 public:
  Thread() = default;

  /// `body` takes the thread's `std::stop_token` and may be move-only. What it owns is released
  /// before the thread counts as finished.
  template <std::invocable<std::stop_token> Body>
  Thread(const std::string& name, Body body) {
    start(name, [owned = std::make_shared<Body>(std::move(body))](std::stop_token stop) {
      (*owned)(std::move(stop));
    });
  }

  void request_stop() { thread_.request_stop(); }
  /// True also when there is no thread.
  bool finished() const;
  void join();
  /// Joins if the thread finishes within `limit`; otherwise leaves it running and returns false.
  bool join_for(Duration limit);
  /// Lets a thread that will not stop run on. It must own everything it touches.
  void detach();
  /// If so, the process must end without running the destructors of its libraries, which such a
  /// thread may still be using.
  static bool any_detached();

 private:
  struct Completion;
  void start(const std::string& name, std::function<void(std::stop_token)> body);

  std::shared_ptr<Completion> completion_;
  std::jthread thread_;
};

/// Owns any number of short-lived threads. Destroying it requests their stop and joins them.
/// Safe to call from any thread; a task may spawn another.
class TaskGroup {
 public:
  ~TaskGroup();

  /// A task spawned after `request_stop` still runs, with its token already stopped.
  template <std::invocable<std::stop_token> Body>
  void spawn(const std::string& name, Body body) {
    adopt(Thread(name, [body = std::move(body), stop = stop_.get_token()](std::stop_token) mutable {
      body(stop);
    }));
  }

  void request_stop() { stop_.request_stop(); }
  std::stop_token stop_token() const { return stop_.get_token(); }
  /// Waits until no task runs.
  void join();

 private:
  void adopt(Thread thread);

  std::stop_source stop_;
  Guarded<std::list<Thread>> threads_;
};

}  // namespace dorsk
