#pragma once

#include "dorsk/base/file.h"

// Earlier builds ran under another bundle identifier, which names the data folder and the web
// view's profile. Both are moved once; nothing that holds data is ever deleted.

namespace dorsk::shell {

struct MigrationResult {
  enum class Outcome {
    Nothing,
    Moved,
    KeptBoth,  ///< Only for the data: both folders have content.
    Failed,
  };

  struct Step {
    Outcome outcome = Outcome::Nothing;
    std::string detail;  ///< The failure's message, or the old folder that was kept.
  };

  Step data;
  Step profile;
  /// The folder to use: the old one when it could not be moved.
  Path data_dir;
};

/// `root` holds every application's data folder. Processes that start together take turns.
MigrationResult migrate_identity(const Path& root, std::int64_t now_seconds);

/// Where the web view keeps its cookies and storage.
Path web_profile_dir(const Path& root);

}  // namespace dorsk::shell
