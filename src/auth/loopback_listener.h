#pragma once

#include "dorsk/base/clock.h"
#include "dorsk/base/file.h"

namespace dorsk::auth {

/// The smallest HTTP server that can receive the browser on its way back from the sign-in page.
/// It serves one connection at a time, and gives each three seconds.
class LoopbackListener {
 public:
  enum class Ending { Cancelled, Expired };

  /// On 127.0.0.1, at a port of the system's choosing.
  static IoResult<LoopbackListener> open();

  std::uint16_t port() const { return port_; }

  /// The code of the first callback that carries `state`. No other request ends the wait. The port
  /// is closed afterwards.
  Result<std::string, Ending> wait_for_browser_callback(std::string_view state, const Clock& clock,
                                                        Instant deadline,
                                                        const std::stop_token& stop) &&;

 private:
  LoopbackListener(File socket, std::uint16_t port) : socket_(std::move(socket)), port_(port) {}

  File socket_;
  std::uint16_t port_;
};

}  // namespace dorsk::auth
