#pragma once

#include <span>

#include "sqlite.h"

namespace dorsk::library {

/// Entry N takes a database from version N to N + 1. Never change one that has been released.
std::span<const char* const> migration_steps();

/// Brings a database to the current version, wholly or not at all. One that a newer program wrote
/// is left as it is.
LibraryResult<> migrate(sqlite::Connection& db);

}  // namespace dorsk::library
