#include "app/application.h"

#include "app/app_state.h"
#include "app/command_wiring.h"
#include "app/setup.h"

namespace dorsk::app {

Result<std::unique_ptr<Application>> Application::start(Deployment deployment, shell::HostLink host,
                                                        EventBus::Listener listener) {
  auto state = app_setup(std::move(deployment), std::move(host), EventBus(std::move(listener)));
  if (!state) return fail("Failed to setup app: {}", state.error());
  return std::unique_ptr<Application>(new Application(std::move(*state)));
}

Application::Application(std::unique_ptr<AppState> state)
    : state_(std::move(state)),
      dispatcher_(build_command_table(*state_)),
      at_exit_request_(state_->host.exit.token(), [this] { stop_commands(); }) {}

Application::~Application() {
  stop_commands();
  // The meeting is secured first: a command that is slow to give up must not hold it until the
  // system loses patience. One of those commands may have been starting another.
  const auto end_live_session = [&] { return state_->sessions.end_live_session(); };
  (void)catch_panic(end_live_session);
  dispatcher_.drain();
  (void)catch_panic([&] { return state_->drafts.sweep(); });
  (void)catch_panic(end_live_session);
  // What stopped sessions would still transcribe is lost, and the user is told so while the events
  // still go out.
  (void)catch_panic([&] { state_->sessions.give_up_late_work(); });
  state_->library_sync.stop();
  if (state_->updates.install_at_exit()) state_->host.exit.request_restart();
  state_->events.disconnect();
}

void Application::stop_commands() {
  dispatcher_.request_stop();
  state_->account->shut_down();
}

void Application::on_deep_link_urls(const std::vector<std::string>& urls) {
  state_->browser_login.on_deep_link_urls(urls);
}

}  // namespace dorsk::app
