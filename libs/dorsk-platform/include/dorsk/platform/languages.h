#pragma once

#include <string>
#include <vector>

namespace dorsk::platform {

/// Language tags such as "ru-RU", the most wanted first.
std::vector<std::string> preferred_languages();

}  // namespace dorsk::platform
