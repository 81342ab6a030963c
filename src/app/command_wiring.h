#pragma once

#include "commands/command_table.h"

namespace dorsk::app {

struct AppState;

/// Every command, bound to the state it works on.
commands::CommandTable build_command_table(AppState& state);

}  // namespace dorsk::app
