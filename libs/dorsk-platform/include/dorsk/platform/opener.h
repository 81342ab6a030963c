#pragma once

#include "dorsk/base/file.h"

// Hands things to the user's own programs. None of these waits for the program it starts, and
// none goes through a shell.

namespace dorsk::platform {

/// Only http and https addresses: any other scheme could start any program.
Result<> open_url(const std::string& url);

Result<> open_folder(const Path& folder);

/// Shows the folder that holds `file`, which must exist.
Result<> reveal_file(const Path& file);

enum class SettingsPane { Microphone, SystemAudio, Accessibility };

/// Starts the first settings program that the desktop has for it.
Result<> open_settings_pane(SettingsPane pane);

}  // namespace dorsk::platform
