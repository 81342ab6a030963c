/*
 * Declares the registration of the chat commands.
 */
#pragma once

#include "auth/account.h"
#include "commands/command_table.h"
#include "notes/sync_shell.h"

namespace dorsk::commands {

// The handlers refer to `account` and `libraries`, which must outlive `table`.
void add_chat_commands(CommandTable& table, auth::Account& account, notes::SyncShell& libraries);

}  // namespace dorsk::commands
