#pragma once

#include "auth/account_management.h"
#include "auth/account_status.h"
#include "commands/command_table.h"
#include "flags/feature_flags.h"

namespace dorsk::commands {

void add_sign_in_commands(CommandTable& table, auth::Account& account, auth::BrowserLogin& browser);

/// `purges` remove, in this order, what a deleted account has left on this machine.
void add_account_commands(CommandTable& table, auth::Account& account, auth::BrowserLogin& browser,
                          auth::AccountStatusCheck& status,
                          std::vector<auth::LocalDataPurge> purges);

void add_server_settings_commands(CommandTable& table, auth::Account& account,
                                  const flags::FeatureFlags& flags);

}  // namespace dorsk::commands
