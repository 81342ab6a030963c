#pragma once

#include "dorsk/testing/assets.h"
#include "dorsk/testing/testing.h"

namespace dorsk::embed {

/// A file that scripts/assets/embedding.py has made with the reference libraries.
inline Path reference_file(std::string_view name) {
  return testing::asset("embedding/references-2") / name;
}

inline Json reference_json(std::string_view name) {
  return testing::must(Json::parse(testing::must(read_file(reference_file(name)))));
}

}  // namespace dorsk::embed
