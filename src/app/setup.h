#pragma once

#include <memory>

#include "deployment/deployment.h"
#include "frontend/event_bus.h"
#include "shell/host_link.h"

namespace dorsk::app {

struct AppState;

/// Opens the log, settles the data folder and builds the state from what is in it.
Result<std::unique_ptr<AppState>> app_setup(Deployment deployment, shell::HostLink host,
                                            EventBus events);

}  // namespace dorsk::app
