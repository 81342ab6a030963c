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

/// A quotation mark that opens in one language and closes in another: English quotes with “…”,
/// German with „…“, Swedish with ”…”, French with «…» and Danish with »…«.
bool is_two_way(char32_t c) {
  constexpr std::u32string_view kMarks = U"\u201C\u201D\u2018\u2019\u00AB\u00BB\u2039\u203A";
  return kMarks.find(c) != kMarks.npos;
}

/// The marks that open the quotations a two-way `mark` may close.
std::u32string_view openers_closed_by(char32_t mark) {
  switch (mark) {
    case U'\u201C': return U"\u201E";
    case U'\u201D': return U"\u201C\u201E\u201D";
    case U'\u2018': return U"\u201A";
    case U'\u2019': return U"\u2018\u201A\u2019";
    case U'\u00AB': return U"\u00BB";
    case U'\u00BB': return U"\u00AB\u00BB";
    case U'\u2039': return U"\u203A";
    case U'\u203A': return U"\u2039\u203A";
    default: return {};
  }
}

/// Whether a mark stands right after a word or a closing mark, not where a word would start.
bool clings_to(std::optional<char32_t> before) {
  return before && !is_white_space(*before) && !is_opening(*before);
}

/// A quote mark whose neighbours tell which way it goes where no quotation is open for it to close:
/// a straight quote, or a two-way mark that English closes with. Such a mark clinging to a word
/// ends a quotation whose start came before, or is an apostrophe.
bool told_by_neighbours(char32_t c) {
  return c == U'"' || c == U'\'' || (is_two_way(c) && general_category(c) == "Pf");
}

/// Whether a quote mark with no quotation open in its sentence to close ends one all the same, one
/// that began a sentence or more before within its segment. It clings to the text before it, where
/// a mark that opens stands apart; in a script written without spaces, where every mark clings,
/// only one that English closes with ends a quotation so.
bool ends_quotation_begun_before(char32_t mark, std::optional<char32_t> before) {
  if (!clings_to(before)) return false;
  return told_by_neighbours(mark) || !is_written_without_spaces(*before);
}

/// A full stop, a question or exclamation mark or an ellipsis, once white space follows it.
bool ends_sentence(char32_t c) {
  constexpr std::u32string_view kEnds = U".!?\u2026";
  return kEnds.find(c) != kEnds.npos;
}

/// The opening marks of the quotations that `text` leaves open in its last sentence, innermost
/// last. A two-way mark closes the innermost open quotation that it may close, and those inside
/// it; an apostrophe within a word is no quotation mark. A quotation still open where its sentence
/// ends is left behind, so that one left open by mistake cannot turn every later mark around.
std::u32string open_quotations(std::string_view text) {
  const std::u32string chars = to_chars(text);
  std::u32string open;
  bool after_sentence_end = false;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    const std::optional<char32_t> before = i > 0 ? std::optional(chars[i - 1]) : std::nullopt;
    const bool within_word =
        before && i + 1 < chars.size() && is_alphanumeric(*before) && is_alphanumeric(chars[i + 1]);
    if (c == U'\u201E' || c == U'\u201A') {
      open.push_back(c);
    } else if (is_two_way(c) && !(c == U'\u2019' && within_word)) {
      if (const auto at = open.find_last_of(openers_closed_by(c)); at != open.npos) {
        open.resize(at);
      } else if (!ends_quotation_begun_before(c, before)) {
        open.push_back(c);
      }
    }
    // Closing marks after the full stop still belong to its sentence.
    if (is_white_space(c) && after_sentence_end) open.clear();
    if (ends_sentence(c)) {
      after_sentence_end = true;
    } else if (is_white_space(c) || is_alphanumeric(c)) {
      after_sentence_end = false;
    }
  }
  return open;
}

/// Whether a two-way `mark` that follows `text` closes a quotation that is open there.
bool closes_open_quotation(std::string_view text, char32_t mark) {
  return open_quotations(text).find_last_of(openers_closed_by(mark)) != std::u32string::npos;
}

/// A quote mark that may close a quotation (or be an apostrophe) at the start of a piece closes
/// when nothing of the quotation follows it.
bool belongs_to_text_before(std::string_view piece) {
  const char32_t mark = decode_char(piece).value;
  const std::string_view rest = piece.substr(decode_char(piece).size);
  const auto next = first_char(rest);
  if (!next || is_white_space(*next) || is_closing(*next)) return true;
  return (mark == U'\'' || mark == U'\u2019') && is_contraction(rest);
}

bool wants_space_before(std::string_view text, std::string_view piece) {
  const char32_t first = decode_char(piece).value;
  if (is_two_way(first) && closes_open_quotation(text, first)) return false;
  if (told_by_neighbours(first)) return !belongs_to_text_before(piece);
  return !is_closing(first) && !is_written_without_spaces(first);
}

/// A quote mark at the end of a text opens a quotation when it stands where a word would start,
/// unless it closes one that is open in its sentence.
bool wants_space_after(std::string_view text) {
  const char32_t last = last_char(text).value_or(U' ');
  const std::string_view before_last = text.substr(0, text.size() - last_chars(text, 1).size());
  if (is_two_way(last) && closes_open_quotation(before_last, last)) return true;
  // Nothing of a quotation that it would open follows it.
  if (told_by_neighbours(last)) return clings_to(last_char(before_last));
  if (is_two_way(last)) return ends_quotation_begun_before(last, last_char(before_last));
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
         (wants_space_before(text, piece) || is_ellipsis_after_punctuation(text, piece));
}

void append_spoken_text(std::string& text, std::string_view piece) {
  if (!text.empty() && is_white_space(*last_char(text))) piece = trim_start(piece);
  if (spaced_apart(text, piece)) text += ' ';
  text += piece;
}

}  // namespace dorsk
