#pragma once

#include "session/live_sessions.h"

namespace dorsk::app {

struct AppState;

/// Ties live sessions to the other features. `state` may still be under construction.
session::SessionHooks session_hooks(AppState& state);

}  // namespace dorsk::app
