#pragma once

#include "dorsk/base/file.h"

// Turns among processes, and among threads. A turn lasts until its file is closed or its process
// ends. Where the file cannot be created or locked, everyone has the turn: work goes on.

namespace dorsk {

/// None when `stop` ends the wait.
std::optional<File> wait_for_lock_file(const Path& path, const std::stop_token& stop);
/// None when it is another's turn.
std::optional<File> try_lock_file(const Path& path);

}  // namespace dorsk
