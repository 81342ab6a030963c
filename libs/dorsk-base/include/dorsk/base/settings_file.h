#pragma once

#include <optional>
#include <string>

#include "dorsk/base/file.h"
#include "dorsk/base/json_reader.h"

// A settings file that is missing, unreadable or invalid silently means the setting's default.

namespace dorsk {

/// The file's text, trimmed.
std::optional<std::string> read_text_setting(const Path& path);

template <class T>
std::optional<T> read_json_setting(const Path& path) {
  const auto text = read_file(path);
  if (!text) return std::nullopt;
  auto value = parse_json_as<T>(*text);
  if (!value) return std::nullopt;
  return std::move(*value);
}

}  // namespace dorsk
