#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <stop_token>

#include "dorsk/base/duration.h"
#include "dorsk/base/file.h"

// Last: it defines common words as macros.
#include <X11/Xlib.h>

namespace dorsk::platform::x11 {

/// A connection to the display, for one thread at a time. Xlib ends the process over a refused
/// request or a lost server; on these connections it does not.
class Connection {
 public:
  static Result<std::unique_ptr<Connection>> open();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  Display* display() const { return display_; }
  Window root() const { return DefaultRootWindow(display_); }
  Atom atom(const char* name) const { return XInternAtom(display_, name, False); }
  /// An invisible window that lives as long as the connection.
  Window create_window() const;

  /// Waits for the server; false if it has refused a request since the last call, or is gone.
  bool sync();

  /// None when the server is gone, a stop is requested or `limit` has passed.
  std::optional<XEvent> next_event(const std::stop_token& stop,
                                   std::optional<Duration> limit = std::nullopt);

 private:
  explicit Connection(Display* display);
  static void install_error_handlers();

  Display* display_;
  File wake_up_;
  bool refused_ = false;
  bool lost_ = false;
};

}  // namespace dorsk::platform::x11
