/*
 * Declares the registration of the sync commands; `sync` must outlive the table.
 */
#pragma once

#include "commands/command_table.h"
#include "sync/library_sync.h"

namespace dorsk::commands {

void add_sync_commands(CommandTable& table, sync::LibrarySync& sync);

}  // namespace dorsk::commands
