#pragma once

#include <functional>

#include "dorsk/base/json.h"

namespace dorsk::embed {

/// Rewrites a text before it is cut into words. It takes and gives valid UTF-8.
using Normalizer = std::function<Result<std::string>(std::string_view)>;

/// Null describes the normalizer that changes nothing.
Result<Normalizer> load_normalizer(const Json& json);

}  // namespace dorsk::embed
