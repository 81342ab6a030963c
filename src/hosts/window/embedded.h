#pragma once

#include <string_view>

// Files that the build has put into the executable.

namespace dorsk::hosts {

std::string_view page_bundle();
std::string_view bridge_script();

}  // namespace dorsk::hosts
