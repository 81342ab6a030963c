#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Text is UTF-8 in std::string. A "character" is a Unicode scalar value. Invalid bytes never
// crash: they read as U+FFFD. A returned view points into the argument.

namespace dorsk {

struct DecodedChar {
  char32_t value;
  std::size_t size;  ///< In bytes; at least 1.
  bool valid;
};

/// The first character of a text that is not empty.
DecodedChar decode_char(std::string_view text);
std::optional<char32_t> first_char(std::string_view text);
std::optional<char32_t> last_char(std::string_view text);

std::u32string to_chars(std::string_view text);
std::string to_utf8(std::u32string_view chars);
void append_char(std::string& text, char32_t c);

bool is_valid_utf8(std::string_view text);
/// Replaces each invalid sequence with U+FFFD.
std::string to_valid_utf8(std::string_view bytes);
/// Whether the bytes stop in the middle of a character that more bytes could complete.
bool ends_inside_char(std::string_view bytes);

std::size_t char_count(std::string_view text);
std::string_view first_chars(std::string_view text, std::size_t count);
std::string_view last_chars(std::string_view text, std::size_t count);
/// Removes the first character from a text that is not empty, and returns it.
std::string_view take_char(std::string_view& text);

/// Unicode's White_Space property.
bool is_white_space(char32_t c);
/// A letter or a number of any script.
bool is_alphanumeric(char32_t c);
/// Unicode's general category, such as "Mn"; "Cn" for a value that is no character.
std::string_view general_category(char32_t c);

/// Unicode's canonical normal forms, composed and decomposed.
std::string to_nfc(std::string_view text);
std::string to_nfd(std::string_view text);
/// The extended grapheme clusters.
std::vector<std::string_view> split_graphemes(std::string_view text);

std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
bool is_blank(std::string_view text);
/// Drops every `c` at the end.
std::string_view trim_end(std::string_view text, char c);

std::string to_lower(std::string_view text);
std::string to_ascii_lower(std::string_view text);
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

bool contains(std::string_view text, std::string_view part);
inline bool contains(std::string_view text, char c) { return text.find(c) != text.npos; }
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

/// Keeps empty pieces, so there is always at least one.
std::vector<std::string_view> split(std::string_view text, char separator);
/// The runs of characters between white space.
std::vector<std::string_view> split_white_space(std::string_view text);

template <class Texts>
std::string join(const Texts& texts, std::string_view separator) {
  std::string joined;
  std::string_view before;
  for (const auto& text : texts) {
    joined.append(before).append(text);
    before = separator;
  }
  return joined;
}

}  // namespace dorsk
