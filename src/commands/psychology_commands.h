#pragma once

#include "commands/command_table.h"
#include "psychology/draft_decisions.h"
#include "psychology/session_bindings.h"

namespace dorsk::commands {

/// Those that pass a request to the server, and its answer back.
void add_practice_commands(CommandTable& table, auth::Account& account);

void add_draft_commands(CommandTable& table, const psychology::SessionBindings& bindings,
                        psychology::PendingDrafts& drafts, psychology::DraftDecisions& decisions);

}  // namespace dorsk::commands
