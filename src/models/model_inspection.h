#pragma once

#include "dorsk/base/file.h"
#include "dorsk/models/catalog.h"

namespace dorsk::models {

/// A speech model somewhere among the user's files.
struct FoundModel {
  std::string name;
  ModelFamily family;
  std::vector<Path> files;  ///< In the order of `CustomModel::files`.
};

/// Works out from one chosen file what model it is part of, and which of its neighbours belong to
/// that model too.
Result<FoundModel> inspect_model_file(const Path& path);

}  // namespace dorsk::models
