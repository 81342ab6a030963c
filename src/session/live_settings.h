#pragma once

#include <string>

#include "dorsk/base/guarded.h"

namespace dorsk::session {

/// What the user has chosen for the next session. Kept in memory only.
struct LiveSettings {
  /// Also the language of files and dictation; empty or "auto" detects it.
  Guarded<std::string> language;
};

}  // namespace dorsk::session
