#pragma once

#include <optional>
#include <string>

// An upload is nearly all of its request line, and the JSON parser would hold it three times. So
// it is taken out first, and stays in the line's own memory from then on.

namespace dorsk::hosts {

struct CutLine {
  std::string json;  ///< With an empty text in place of what was cut out.
  std::string plain_body;
};

/// Cuts out the text of the outermost object's "body", if it is ASCII without escapes.
CutLine cut_out_body(std::string line);

/// Decodes base64 in place.
std::optional<std::string> decode_body(std::string text);

}  // namespace dorsk::hosts
