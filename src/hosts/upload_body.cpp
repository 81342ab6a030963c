/*
 * Finds the body in a raw request line with one scan that follows the nesting depth and the last
 * quoted text, without parsing the JSON. The line is then split around that text, and the decoder
 * overwrites the base64 with its bytes block by block.
 */
#include "hosts/upload_body.h"

#include <algorithm>

#include "dorsk/base/encoding.h"

namespace dorsk::hosts {
namespace {

/// What stands between the opening quote at `start` and the closing one.
std::string_view quoted_at(std::string_view line, std::size_t start) {
  // A backslash is skipped together with the character after it, so an escaped quote does not end
  // the text.
  std::size_t end = start + 1;
  while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
  return line.substr(start + 1, end - start - 1);
}

std::string_view find_body(std::string_view line) {
  std::ptrdiff_t depth = 0;
  std::string_view last_text;
  std::string_view key;  // Of the value that is being read.
  for (std::size_t at = 0; at < line.size(); ++at) {
    const char c = line[at];
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') --depth;
    if (c == ':') key = last_text;
    if (c == ',') key = {};
    if (c != '"') continue;
    last_text = quoted_at(line, at);
    if (depth == 1 && key == "body") return last_text;
    // Moves to the closing quote, so brackets, colons and commas inside a text are not counted.
    at += last_text.size() + 1;
  }
  return {};
}

}  // namespace

CutLine cut_out_body(std::string line) {
  const std::string_view body = find_body(line);
  const auto is_plain = [](char c) { return c >= ' ' && c <= '~' && c != '\\'; };
  // Text with escapes stays in the JSON, where the parser can resolve them.
  if (body.empty() || !std::ranges::all_of(body, is_plain)) return {std::move(line)};
  const std::size_t start = body.data() - line.data();
  const std::size_t end = start + body.size();
  // `{"body":"YWJj"}` has start 9 and end 13, and leaves `{"body":""}`.
  std::string json = line.substr(0, start) + line.substr(end);
  line.erase(end).erase(0, start);
  return {std::move(json), std::move(line)};
}

std::optional<std::string> decode_body(std::string text) {
  constexpr std::size_t kBlock = std::size_t{64} * 1024;
  std::size_t decoded = 0;
  for (std::size_t at = 0; at < text.size(); at += kBlock) {
    // A full block without padding gives 49152 bytes for 65536 characters. Padding makes it fall
    // short, so a further block shows that text follows the padding.
    const bool follows_padding = decoded != at / 4 * 3;
    const auto bytes = from_base64(std::string_view(text).substr(at, kBlock));
    if (follows_padding || !bytes) return std::nullopt;
    decoded += bytes->copy(&text[decoded], bytes->size());
  }
  text.resize(decoded);
  return text;
}

}  // namespace dorsk::hosts
