#pragma once

#include "dorsk/base/json.h"
#include "shell/identity_migration.h"

namespace dorsk::shell {

/// Logs what went wrong, if anything did.
void log_migration(const MigrationResult& result);

/// What the front end tells the user once; null when there is nothing to tell.
Json identity_migration_notice(const MigrationResult& result);

}  // namespace dorsk::shell
