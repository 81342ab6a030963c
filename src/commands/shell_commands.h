#pragma once

#include "commands/command_table.h"
#include "shell/host_link.h"
#include "shell/identity_migration.h"

namespace dorsk::commands {

/// `library_db_path` tells where the user's notes are at the moment.
void add_shell_commands(CommandTable& table, const shell::HostLink& host,
                        const shell::MigrationResult& identity, const Path& models_dir,
                        const std::function<Path()>& library_db_path);

}  // namespace dorsk::commands
