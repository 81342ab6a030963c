#include "dorsk/core/spoken_text.h"

#include <algorithm>
#include <array>

#include "dorsk/base/text.h"

namespace dorsk {
namespace {

/// Their letters, and the punctuation that brings its own room with it.
bool is_written_without_spaces(char32_t c) {
  constexpr std::pair<char32_t, char32_t> kRanges[] = {
      {0x0E00, 0x0E7F},    // Thai
      {0x3000, 0x303F},    // CJK symbols and punctuation
      {0x3040, 0x30FF},    // Hiragana and Katakana
      {0x31F0, 0x31FF},    // Katakana extensions
      {0x3400, 0x9FFF},    // Han
      {0xF900, 0xFAFF},    // Han compatibility forms
      {0xFF00, 0xFF9F},    // Full-width forms and half-width Katakana
      {0x20000, 0x323AF},  // Han extensions
  };
  return std::ranges::any_of(kRanges,
                             [c](auto range) { return c >= range.first && c <= range.second; });
}

bool is_closing(char32_t c) {
  constexpr std::u32string_view kEnds = U".,;:!?%\u2026\u2030\u060C\u061B\u061F\u0964\u0965";
  const std::string_view category = general_category(c);
  return category == "Pe" || category == "Pf" || kEnds.find(c) != kEnds.npos;
}

bool is_opening(char32_t c) {
  const std::string_view category = general_category(c);
  return category == "Ps" || category == "Pi" || c == U'¿' || c == U'¡';
}

/// What follows the apostrophe of "'s", "'ll", "'re" and the like, which belong to the word before.
bool is_contraction(std::string_view rest) {
  constexpr std::array<std::string_view, 7> kEndings = {"s", "t", "d", "m", "re", "ve", "ll"};
  return std::ranges::any_of(kEndings, [rest](std::string_view ending) {
    if (!equals_ignoring_ascii_case(rest.substr(0, ending.size()), ending)) return false;
    const auto next = first_char(rest.substr(ending.size()));
    return !next || !is_alphanumeric(*next);
  });
}

/// A quote mark that may open a quotation or close one (or be an apostrophe) at the start of a
/// piece closes when nothing of the quotation follows it.
bool belongs_to_text_before(std::string_view piece) {
  const char32_t mark = decode_char(piece).value;
  const std::string_view rest = piece.substr(decode_char(piece).size);
  const auto next = first_char(rest);
  if (!next || is_white_space(*next) || is_closing(*next)) return true;
  return mark != U'"' && is_contraction(rest);
}

bool wants_space_before(std::string_view piece) {
  const char32_t first = decode_char(piece).value;
  if (first == U'"' || first == U'\'' || first == U'\u2019') return !belongs_to_text_before(piece);
  return !is_closing(first) && !is_written_without_spaces(first);
}

/// A straight quote at the end of a text opens a quotation when it stands where a word would start.
bool wants_space_after(std::string_view text) {
  const char32_t last = last_char(text).value_or(U' ');
  if (last == U'"' || last == U'\'') {
    const auto before = last_char(text.substr(0, text.size() - 1));
    return before && !is_white_space(*before) && !is_opening(*before);
  }
  if (is_written_without_spaces(last)) return is_alphanumeric(last);
  return !is_opening(last);
}

/// An ellipsis ends a word cut short ("Wait..."), but after a sentence that trailed off it begins
/// the next piece ("I thought... ...that").
bool is_ellipsis_after_punctuation(std::string_view text, std::string_view piece) {
  if (!piece.starts_with("...") && !piece.starts_with("\u2026")) return false;
  const char32_t last = last_char(text).value_or(U' ');
  return !is_alphanumeric(last) && !is_written_without_spaces(last);
}

}  // namespace

bool spaced_apart(std::string_view text, std::string_view piece) {
  if (text.empty() || piece.empty()) return false;
  if (is_white_space(*last_char(text)) || is_white_space(decode_char(piece).value)) return false;
  return wants_space_after(text) &&
         (wants_space_before(piece) || is_ellipsis_after_punctuation(text, piece));
}

void append_spoken_text(std::string& text, std::string_view piece) {
  if (!text.empty() && is_white_space(*last_char(text))) piece = trim_start(piece);
  if (spaced_apart(text, piece)) text += ' ';
  text += piece;
}

}  // namespace dorsk
