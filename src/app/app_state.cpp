/*
 * Builds the members whose arguments come from the constructor's parameters or are put together
 * from several members; the others use their initializers in the class.
 */
#include "app/app_state.h"

#include "app/session_hooks.h"

namespace dorsk::app {

// Without the underscore, `deployment` and the like mean the members, which is what the later
// initializers need: the parameters have been moved from by then. Members are built in the order
// of their declaration, whatever the order of this list.
AppState::AppState(Deployment deployment_, shell::HostLink host_, shell::MigrationResult identity_,
                   EventBus events_)
    : deployment(std::move(deployment_)),
      host(std::move(host_)),
      identity(std::move(identity_)),
      events(std::move(events_)),
      http(deployment.ca_file),
      downloads(data_dir / "download-settings.json", deployment.mirror_url, keychain),
      models(data_dir, deployment,
             std::make_shared<models::HubDownloader>(deployment.hub_url, downloads.shared(), http,
                                                     deployment.clock),
             events),
      sessions({live_settings, models.store().models_dir, data_dir / "audio-buffer", sound,
                deployment.clock, events},
               session_hooks(*this)),
      files(models, providers, live_settings, *account, sync_shell, events) {}

}  // namespace dorsk::app
