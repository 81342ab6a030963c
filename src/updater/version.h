#pragma once

#include <string_view>

#include "dorsk/base/result.h"

namespace dorsk::updater {

/// Compares semantic versions, such as "1.10.0" and "v1.2.0-beta.3".
Result<bool> is_newer_version(std::string_view candidate, std::string_view running);

}  // namespace dorsk::updater
