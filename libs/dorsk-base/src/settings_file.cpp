/*
 * Reads a file as one trimmed text setting; an unreadable file or invalid UTF-8 gives no value.
 */
#include "dorsk/base/settings_file.h"

#include "dorsk/base/text.h"

namespace dorsk {

std::optional<std::string> read_text_setting(const Path& path) {
  const auto text = read_file(path);
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  return std::string(trim(*text));
}

}  // namespace dorsk
