#pragma once

#include <memory>

#include "commands/dispatcher.h"
#include "deployment/deployment.h"
#include "frontend/event_bus.h"
#include "shell/host_link.h"

namespace dorsk::app {

struct AppState;

/// The running back end, as a host sees it: commands go in, answers and events come out.
/// An exit request stops the running commands. Destroying it is the exit itself: every command is
/// answered, what must not be lost is saved, a waiting update is installed, and every thread ends.
class Application {
 public:
  static Result<std::unique_ptr<Application>> start(Deployment deployment, shell::HostLink host,
                                                    EventBus::Listener listener);
  ~Application();

  commands::Dispatcher& dispatcher() { return dispatcher_; }

  /// Takes the `tallowick:` links that the desktop has handed to the program.
  void on_deep_link_urls(const std::vector<std::string>& urls);

 private:
  explicit Application(std::unique_ptr<AppState> state);
  void stop_commands();

  std::unique_ptr<AppState> state_;
  commands::Dispatcher dispatcher_;
  std::stop_callback<std::function<void()>> at_exit_request_;
};

}  // namespace dorsk::app
