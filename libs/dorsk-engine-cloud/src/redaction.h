#pragma once

#include "dorsk/base/encoding.h"
#include "dorsk/base/text.h"

namespace dorsk::cloud {

/// A provider's text as it may be shown or logged: some quote the key that they refuse, or
/// the address that carried it. A very short key is a local server's placeholder, and taking it out
/// would only garble the text.
inline std::string without_key(std::string_view text, std::string_view key) {
  constexpr std::size_t kShortestSecret = 6;
  key = trim(key);
  if (key.size() < kShortestSecret) return std::string(text);
  return replace_all(replace_all(text, key, "…"), percent_encode(key), "…");
}

}  // namespace dorsk::cloud
