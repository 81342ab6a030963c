#pragma once

#include <string>
#include <vector>

namespace dorsk::assist {

/// Consecutive runs of whole lines, each of at most `budget` characters unless it is one line.
std::vector<std::string> cut_into_parts(std::string_view transcript, std::size_t budget);

}  // namespace dorsk::assist
