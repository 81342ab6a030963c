/*
 * Wraps an Xlib display so that a refused request or a lost server becomes a flag and does not end
 * the process. Process-wide handlers look the display up in a shared map and set the flag of its
 * connection, or pass the error on to the handler that was there before. sync and next_event turn
 * the flags into results.
 */
#include <poll.h>
#include <sys/eventfd.h>

#include <array>
#include <map>
#include <mutex>

#include "dorsk/base/guarded.h"
#include "linux/x11/connection.h"

namespace dorsk::platform::x11 {
namespace {

/// Xlib's error handlers serve the whole process, so they must tell our displays from GTK's.
Guarded<std::map<Display*, Connection*>> our_connections;

Connection* connection_of(Display* display) {
  const auto connections = our_connections.lock();
  const auto found = connections->find(display);
  return found == connections->end() ? nullptr : found->second;
}

}  // namespace

// Must run only once: a second run would store our own handler as others_error, and an error on a
// foreign display would then call itself without end.
void Connection::install_error_handlers() {
  static XErrorHandler others_error;
  static XIOErrorHandler others_loss;
  others_error = XSetErrorHandler([](Display* display, XErrorEvent* error) {
    Connection* ours = connection_of(display);
    if (!ours) return others_error(display, error);
    ours->refused_ = true;
    return 0;
  });
  // When this handler returns, Xlib calls the display's exit handler, which the constructor has
  // replaced with note_loss.
  others_loss = XSetIOErrorHandler(
      [](Display* display) { return connection_of(display) ? 0 : others_loss(display); });
}

Result<std::unique_ptr<Connection>> Connection::open() {
  static std::once_flag installed;
  std::call_once(installed, install_error_handlers);
  Display* display = XOpenDisplay(nullptr);
  if (!display) return fail("no X display");
  return std::unique_ptr<Connection>(new Connection(display));
}

Connection::Connection(Display* display) : display_(display), wake_up_(::eventfd(0, EFD_CLOEXEC)) {
  our_connections.lock()->insert_or_assign(display_, this);
  const auto note_loss = [](Display* display, void* lost) {
    *static_cast<bool*>(lost) = true;
    // Expecting the process to end, Xlib has locked the display to this thread for good.
    XUnlockDisplay(display);
  };
  XSetIOErrorExitHandler(display_, note_loss, &lost_);
}

Connection::~Connection() {
  // The map still holds the entry here, so errors that arrive while closing are caught as ours.
  XCloseDisplay(display_);
  // By now a new connection may have the same display address.
  std::erase_if(*our_connections.lock(), [this](const auto& each) { return each.second == this; });
}

Window Connection::create_window() const {
  return XCreateSimpleWindow(display_, root(), 0, 0, 1, 1, 0, 0, 0);
}

bool Connection::sync() {
  // Errors arrive later than the requests that cause them. After XSync the server has handled all
  // requests, so refused_ is up to date.
  if (!lost_) XSync(display_, False);
  return !std::exchange(refused_, false) && !lost_;
}

std::optional<XEvent> Connection::next_event(const std::stop_token& stop,
                                             std::optional<Duration> limit) {
  const std::stop_callback wake(stop, [this] { ::eventfd_write(wake_up_.descriptor(), 1); });
  while (!stop.stop_requested() && !lost_) {
    // Looks into Xlib's own queue, as poll cannot see events already read from the socket. It also
    // sends buffered requests, without which the awaited answer might never come.
    if (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      return event;
    }
    std::array<pollfd, 2> watched{
        {{ConnectionNumber(display_), POLLIN}, {wake_up_.descriptor(), POLLIN}}};
    // Without a limit, -1 waits until the server or the stop callback makes a descriptor readable.
    const int millis = limit ? static_cast<int>(to_millis(*limit)) : -1;
    // XPending may have just found the server gone, so the flag is checked again before waiting.
    if (lost_ || ::poll(watched.data(), watched.size(), millis) == 0) break;
  }
  return std::nullopt;
}

}  // namespace dorsk::platform::x11
