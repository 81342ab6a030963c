#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dorsk/base/result.h"

namespace dorsk::net {

struct Header {
  std::string name;
  std::string value;
};

using Headers = std::vector<Header>;

/// The value of the first header of that name, in any case.
std::optional<std::string_view> find_header(const Headers& headers, std::string_view name);

/// Refuses what could smuggle in a header of its own. The error never holds a value.
Result<> check_headers(const Headers& headers);

}  // namespace dorsk::net
