#pragma once

#include "dorsk/base/file.h"

namespace dorsk::platform {

inline constexpr std::string_view kBundleIdentifier = "com.tallowick.desktop";

// These only name the folders; they fail when the user has no home.

/// The folder that holds each application's data folder.
Result<Path> user_data_dir();
Result<Path> app_data_dir();
Result<Path> app_log_dir();

/// Creates `path` with its parents and makes it the user's alone.
IoResult<> create_private_folder(const Path& path);

IoResult<Path> executable_path();

}  // namespace dorsk::platform
