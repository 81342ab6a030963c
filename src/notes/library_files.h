#pragma once

#include "auth/identity.h"
#include "dorsk/library/store.h"

// Each account has a library file of its own in the data folder, and so has the signed-out user.

namespace dorsk::notes {

/// Whose notes a library holds; none is the signed-out user.
using LibraryOwner = std::optional<auth::AccountIdentity>;

Path library_path(const Path& data_dir, const LibraryOwner& owner);
/// Fails for anything but a key's 16 hexadecimal digits: keys are also read from files.
Result<Path> account_library_path(const Path& data_dir, std::string_view account_key);

/// The owner's library file. The first account that is ever asked about takes over the notes made
/// while signed out, unless it has a library already. Neither file may be open.
IoResult<Path> adopt_legacy_library_db(const Path& data_dir, const LibraryOwner& owner);

Result<library::LibraryStore> open_library_at(const Path& path);

/// With the files that SQLite keeps beside it. False when any of them is left.
bool remove_library_files(const Path& path);

}  // namespace dorsk::notes
