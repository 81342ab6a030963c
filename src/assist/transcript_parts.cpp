#include "assist/transcript_parts.h"

#include <utility>

#include "dorsk/base/text.h"

namespace dorsk::assist {
namespace {

/// Without its line end.
std::string_view take_line(std::string_view& text) {
  const std::size_t end = text.find('\n');
  if (end == text.npos) return std::exchange(text, {});
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(end + 1);
  return line.ends_with('\r') ? line.substr(0, end - 1) : line;
}

}  // namespace

std::vector<std::string> cut_into_parts(std::string_view transcript, std::size_t budget) {
  std::vector<std::string> parts;
  std::size_t used = 0;  // Characters in the last part; 0 when that is closed.
  while (!transcript.empty()) {
    const std::string_view line = take_line(transcript);
    const std::size_t length = char_count(line);
    if (used > 0 && used + 1 + length <= budget) {
      parts.back().append("\n").append(line);
      used += 1 + length;
    } else {
      if (!line.empty()) parts.emplace_back(line);
      used = length;
    }
  }
  return parts;
}

}  // namespace dorsk::assist
