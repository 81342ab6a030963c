/*
 * Declares the registration of the language-model and realtime assistant commands.
 */
#pragma once

#include "commands/command_table.h"
#include "providers/cloud_providers.h"
#include "session/live_sessions.h"

namespace dorsk::commands {

// The handlers keep a reference to `providers`, which must outlive `table`.
void add_llm_commands(CommandTable& table, const providers::CloudProviders& providers,
                      const EventBus& events);
// All three objects are kept by reference and must outlive `table`.
void add_realtime_assist_commands(CommandTable& table, const session::LiveSessions& sessions,
                                  const providers::CloudProviders& providers,
                                  const EventBus& events);

}  // namespace dorsk::commands
