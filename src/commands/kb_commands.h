/*
 * Declares the registration of the knowledge base commands; `account` must outlive the table.
 */
#pragma once

#include "auth/account.h"
#include "commands/command_table.h"

namespace dorsk::commands {

void add_kb_commands(CommandTable& table, auth::Account& account);

}  // namespace dorsk::commands
