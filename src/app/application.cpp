#include "app/application.h"

#include "app/app_state.h"
#include "app/command_wiring.h"
#include "app/setup.h"

namespace dorsk::app {

Result<std::unique_ptr<Application>> Application::start(Deployment deployment,
                                                        EventBus::Listener listener) {
  auto state = app_setup(std::move(deployment), EventBus(std::move(listener)));
  if (!state) return fail("Failed to setup app: {}", state.error());
  return std::unique_ptr<Application>(new Application(std::move(*state)));
}

Application::Application(std::unique_ptr<AppState> state)
    : state_(std::move(state)), dispatcher_(build_command_table(*state_)) {}

Application::~Application() {
  dispatcher_.request_stop();
  state_->account->shut_down();
  dispatcher_.drain();
  state_->events.disconnect();
}

std::optional<std::string> Application::installed_active_model() const {
  const auto resolved = state_->models.resolve_active_model();
  if (!resolved) return std::nullopt;
  return resolved->model.id;
}

}  // namespace dorsk::app
