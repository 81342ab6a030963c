#pragma once

#include <memory>

#include "deployment/deployment.h"
#include "frontend/event_bus.h"

namespace dorsk::app {

struct AppState;

/// Opens the log, settles the data folder and builds the state from what is in it.
Result<std::unique_ptr<AppState>> app_setup(Deployment deployment, EventBus events);

}  // namespace dorsk::app
