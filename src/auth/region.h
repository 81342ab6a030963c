#pragma once

#include "dorsk/base/json.h"

namespace dorsk::auth {

/// Each region has its own account server, with its own accounts.
enum class Region { Global, Ru };

/// "global" or "ru".
std::string_view region_name(Region region);

Json to_json(Region region);
Result<> read_json(const Json& json, Region& region);

}  // namespace dorsk::auth
