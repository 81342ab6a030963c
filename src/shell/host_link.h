#pragma once

#include <atomic>
#include <functional>
#include <stop_token>
#include <string>

namespace dorsk::shell {

/// The wish to exit, from whoever has it: a signal, the window, a command. Safe to call from any
/// thread.
class ExitRequest {
 public:
  void request_exit() { source_.request_stop(); }
  /// An exit, with all its handling, after which the program starts again.
  void request_restart() {
    restart_ = true;
    request_exit();
  }

  std::stop_token token() const { return source_.get_token(); }
  bool wants_restart() const { return restart_; }

 private:
  std::stop_source source_;
  std::atomic<bool> restart_ = false;
};

/// What the back end may ask of the host that runs it.
struct HostLink {
  ExitRequest& exit;
  // These do nothing where there is no window.
  std::function<void(std::string)> set_title = [](const std::string&) {};
  std::function<void()> focus_window = [] {};

  /// Whether `tallowick:` links reach this process, so that a sign-in may return through one.
  bool deep_link_return = false;
  /// False for a single job, which leaves syncing, indexing and catching up to the application
  /// proper.
  bool background_work = true;
};

}  // namespace dorsk::shell
