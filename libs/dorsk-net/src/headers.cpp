/*
 * Looks headers up by name and rejects those that would not fit on one header line. A CR or LF in
 * a value would otherwise begin a header of its own.
 */
#include "dorsk/net/headers.h"

#include <algorithm>

#include "dorsk/base/text.h"

namespace dorsk::net {
namespace {

// A colon ends the name on the wire, and a semicolon after the name is libcurl's mark for an empty
// value, so neither may occur within one.
bool fits_name(unsigned char c) { return c > ' ' && c < 0x7F && c != ':' && c != ';'; }
// Taking `unsigned char` lets bytes from 0x80 up pass, and so UTF-8 text; with a signed `char`
// they would compare below the space.
bool fits_value(unsigned char c) { return c == '\t' || (c >= ' ' && c != 0x7F); }

}  // namespace

// The first match wins, and the view points into `headers`, which must outlive it.
std::optional<std::string_view> find_header(const Headers& headers, std::string_view name) {
  for (const Header& header : headers) {
    if (equals_ignoring_ascii_case(header.name, name)) return header.value;
  }
  return std::nullopt;
}

Result<> check_headers(const Headers& headers) {
  for (const auto& [name, value] : headers) {
    if (name.empty() || !std::ranges::all_of(name, fits_name)) return fail("invalid header name");
    if (!std::ranges::all_of(value, fits_value)) return fail("invalid value for header {}", name);
  }
  return {};
}

}  // namespace dorsk::net
