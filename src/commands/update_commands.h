/*
 * Declares the function that adds the updater's commands to a command table.
 */
#pragma once

#include "commands/command_table.h"
#include "shell/host_link.h"
#include "updater/update_state.h"

namespace dorsk::commands {

void add_update_commands(CommandTable& table, updater::UpdateState& updates,
                         shell::ExitRequest& exit);

}  // namespace dorsk::commands
