#pragma once

#include "dorsk/base/file.h"
#include "dorsk/core/error.h"

namespace dorsk::models {

/// Unpacks block by block. Entries whose names lead out of `target_dir` are skipped, and a
/// symbolic link becomes a plain file, so nothing is ever written elsewhere.
CoreResult<> extract_zip(const Path& archive, const Path& target_dir, const std::stop_token& stop);

}  // namespace dorsk::models
