#pragma once

#include "commands/command_table.h"
#include "session/live_settings.h"

namespace dorsk::commands {

void add_session_commands(CommandTable& table, session::LiveSettings& settings);

}  // namespace dorsk::commands
