/*
 * Turns a region into its lowercase wire name and back; the match is exact, so "RU" is refused and
 * `region` then keeps its old value.
 */
#include "auth/region.h"

namespace dorsk::auth {

std::string_view region_name(Region region) { return region == Region::Ru ? "ru" : "global"; }

Json to_json(Region region) { return region_name(region); }

Result<> read_json(const Json& json, Region& region) {
  for (const Region candidate : {Region::Global, Region::Ru}) {
    if (json.as_string() != region_name(candidate)) continue;
    region = candidate;
    return {};
  }
  return fail("unknown variant, expected `global` or `ru`");
}

}  // namespace dorsk::auth
