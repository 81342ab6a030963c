#pragma once

#include <memory>

#include "commands/dispatcher.h"
#include "deployment/deployment.h"
#include "frontend/event_bus.h"

namespace dorsk::app {

struct AppState;

/// The running back end, as a host sees it: commands go in, answers and events come out.
/// Destroying it is the exit: running commands are stopped and answered, and every thread ends.
class Application {
 public:
  static Result<std::unique_ptr<Application>> start(Deployment deployment,
                                                    EventBus::Listener listener);
  ~Application();

  commands::Dispatcher& dispatcher() { return dispatcher_; }

  /// The selected speech model, if it is ready to be used.
  std::optional<std::string> installed_active_model() const;

 private:
  explicit Application(std::unique_ptr<AppState> state);

  std::unique_ptr<AppState> state_;
  commands::Dispatcher dispatcher_;
};

}  // namespace dorsk::app
