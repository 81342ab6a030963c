#pragma once

#include <string>

#include "dorsk/base/result.h"

namespace dorsk::updater {

/// Checks `bytes` against a minisign signature file and gives its trusted comment, which the
/// signature covers too. `public_key` is a key file or only its last line. Either file may be
/// wrapped in base64 as a whole.
Result<std::string> verify_minisign(std::string_view bytes, std::string_view signature_file,
                                    std::string_view public_key);

}  // namespace dorsk::updater
