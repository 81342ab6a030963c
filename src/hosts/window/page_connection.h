#pragma once

#include "commands/dispatcher.h"
#include "dorsk/platform/window.h"

namespace dorsk::hosts {

/// The host's end of bridge.js: requests come from the page, answers and events go to it.
class PageConnection {
 public:
  /// Draws the invoke key of this run.
  PageConnection();

  std::string init_script() const;

  /// A request without the invoke key is dropped. For the window's thread.
  void receive(std::string message, platform::Window& window,
               commands::Dispatcher& dispatcher) const;

  /// Safe to call from any thread.
  static void send(platform::Window& window, const Json& message);

 private:
  std::string invoke_key_;
};

/// The page may open only https addresses.
Result<> open_link(const std::string& url);

}  // namespace dorsk::hosts
