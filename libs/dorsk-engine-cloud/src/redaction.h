#pragma once

#include "dorsk/base/text.h"

namespace dorsk::cloud {

/// A provider's text as it may be shown or logged: some quote the key that they refuse. A very
/// short key is a local server's placeholder, and taking it out would only garble the text.
inline std::string without_key(std::string_view text, std::string_view key) {
  constexpr std::size_t kShortestSecret = 6;
  key = trim(key);
  return key.size() < kShortestSecret ? std::string(text) : replace_all(text, key, "…");
}

}  // namespace dorsk::cloud
