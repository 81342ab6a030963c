/*
 * Handles UTF-8 text on top of two decoders, one reading a character from the front and one from
 * the back. Malformed bytes do not stop them: a bad sequence reads as U+FFFD with the number of
 * bytes it covers, so loops advance and counting, cutting and trimming treat it as one character.
 * Functions that cut or split return views into the caller's text, which must outlive them.
 * utf8proc supplies normalisation, categories, case mapping and grapheme breaks.
 */
#include "dorsk/base/text.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "dorsk/base/panic.h"
#include "dorsk/base/scope.h"

namespace dorsk {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

/// The length of the character that `lead` starts; 0 when it can start none.
std::size_t announced_size(unsigned char lead) {
  if (lead < 0x80) return 1;
  // 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could start only overlong forms of
  // ASCII.
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  // Leads from 0xF5 up would encode values above U+10FFFF.
  return lead < 0xF5 ? 4 : 0;
}

/// Rules out overlong forms, surrogates and values above U+10FFFF.
bool may_follow(unsigned char lead, unsigned char second) {
  switch (lead) {
    case 0xE0: return second >= 0xA0;
    case 0xED: return second < 0xA0;
    case 0xF0: return second >= 0x90;
    case 0xF4: return second < 0x90;
    default: return true;
  }
}

// Steps back over at most three continuation bytes and decodes forward from there. If the decoded
// size falls short, the last byte belongs to no character and counts as one bad byte: "a" then
// 0xA9 gives U+FFFD of size 1. text must not be empty.
DecodedChar decode_last_char(std::string_view text) {
  std::size_t size = 1;
  while (size < std::min<std::size_t>(text.size(), 4) &&
         is_continuation(text[text.size() - size])) {
    ++size;
  }
  const DecodedChar c = decode_char(text.substr(text.size() - size));
  return c.size == size ? c : DecodedChar{kReplacement, 1, false};
}

std::string to_normal_form(std::string_view text, utf8proc_option_t form) {
  utf8proc_uint8_t* mapped = nullptr;
  const utf8proc_ssize_t length =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()), std::ssize(text),
                   &mapped, static_cast<utf8proc_option_t>(form | UTF8PROC_STABLE));
  // Frees the malloc'ed buffer on each way out, the panic included.
  const CHandle<utf8proc_uint8_t, std::free> owned(mapped);
  // The library refuses invalid bytes outright; they read as U+FFFD here as everywhere else.
  if (length == UTF8PROC_ERROR_INVALIDUTF8) return to_normal_form(to_valid_utf8(text), form);
  if (length < 0) panic(utf8proc_errmsg(length));
  return {mapped, mapped + length};
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

}  // namespace

// Reads text[0] unchecked, so text must not be empty.
DecodedChar decode_char(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t size = announced_size(lead);
  if (size == 1) return {lead, 1, true};
  if (size == 0) return {kReplacement, 1, false};
  // Drops the length bits of the lead: 0xC3 0xA9 gives 3, then 3 << 6 | 0x29, which is U+00E9.
  char32_t value = lead & (0x7F >> size);
  for (std::size_t i = 1; i < size; ++i) {
    if (i == text.size() || !is_continuation(text[i]) || (i == 1 && !may_follow(lead, text[1]))) {
      // The size stops before the byte that did not fit, which then starts the next character: E2
      // 82 41 reads as U+FFFD of 2 bytes, then A.
      return {kReplacement, i, false};
    }
    value = value << 6 | (text[i] & 0x3F);
  }
  return {value, size, true};
}

std::optional<char32_t> first_char(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return decode_char(text).value;
}

std::optional<char32_t> last_char(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return decode_last_char(text).value;
}

std::u32string to_chars(std::string_view text) {
  std::u32string chars;
  while (!text.empty()) {
    const DecodedChar c = decode_char(text);
    chars += c.value;
    text.remove_prefix(c.size);
  }
  return chars;
}

void append_char(std::string& text, char32_t c) {
  std::array<utf8proc_uint8_t, 4> bytes{};
  // A value above U+10FFFF encodes to 0 bytes and appends nothing.
  const auto size = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), bytes.data());
  text.append(bytes.begin(), bytes.begin() + size);
}

std::string to_utf8(std::u32string_view chars) {
  std::string text;
  for (char32_t c : chars) append_char(text, c);
  return text;
}

bool is_valid_utf8(std::string_view text) {
  while (!text.empty()) {
    const DecodedChar c = decode_char(text);
    if (!c.valid) return false;
    text.remove_prefix(c.size);
  }
  return true;
}

std::string to_valid_utf8(std::string_view bytes) {
  return is_valid_utf8(bytes) ? std::string(bytes) : to_utf8(to_chars(bytes));
}

bool ends_inside_char(std::string_view bytes) {
  if (bytes.empty()) return false;
  const DecodedChar c = decode_last_char(bytes);
  // A cut-off character has a lead that announces more bytes than are there: E2 82 gives 3 > 2. A
  // stray 82 announces 0 and does not count.
  return !c.valid && announced_size(bytes[bytes.size() - c.size]) > c.size;
}

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (; !text.empty(); ++count) text.remove_prefix(decode_char(text).size);
  return count;
}

std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (; count > 0 && end < text.size(); --count) end += decode_char(text.substr(end)).size;
  return text.substr(0, end);
}

std::string_view last_chars(std::string_view text, std::size_t count) {
  std::size_t start = text.size();
  for (; count > 0 && start > 0; --count) start -= decode_last_char(text.substr(0, start)).size;
  return text.substr(start);
}

std::string_view take_char(std::string_view& text) {
  const std::string_view first = text.substr(0, decode_char(text).size);
  text.remove_prefix(first.size());
  return first;
}

// The code points with Unicode's White_Space property; the zero-width space U+200B is not one.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_alphanumeric(char32_t c) {
  // The first letter is the major class: L for letters, N for numbers. Combining marks are M, so a
  // separate accent is not alphanumeric.
  const char kind = general_category(c)[0];
  return kind == 'L' || kind == 'N';
}

std::string_view general_category(char32_t c) {
  return utf8proc_category_string(static_cast<utf8proc_int32_t>(c));
}

std::string to_nfc(std::string_view text) { return to_normal_form(text, UTF8PROC_COMPOSE); }
std::string to_nfd(std::string_view text) { return to_normal_form(text, UTF8PROC_DECOMPOSE); }

std::vector<std::string_view> split_graphemes(std::string_view text) {
  std::vector<std::string_view> graphemes;
  utf8proc_int32_t previous = 0;
  utf8proc_int32_t state = 0;
  while (!text.empty()) {
    // Read before take_char moves text past this character.
    const auto current = static_cast<utf8proc_int32_t>(decode_char(text).value);
    const std::string_view bytes = take_char(text);
    // state must carry over between calls, as the rules for flags and emoji sequences look further
    // back than one character.
    if (graphemes.empty() || utf8proc_grapheme_break_stateful(previous, current, &state)) {
      graphemes.push_back(bytes);
    } else {
      graphemes.back() = {graphemes.back().begin(), bytes.end()};
    }
    previous = current;
  }
  return graphemes;
}

std::string_view trim_start(std::string_view text) {
  while (!text.empty()) {
    const DecodedChar c = decode_char(text);
    if (!is_white_space(c.value)) break;
    text.remove_prefix(c.size);
  }
  return text;
}

std::string_view trim_end(std::string_view text) {
  while (!text.empty()) {
    // Decoding from the back is needed since a space can take several bytes, U+3000 three.
    const DecodedChar c = decode_last_char(text);
    if (!is_white_space(c.value)) break;
    text.remove_suffix(c.size);
  }
  return text;
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

bool is_blank(std::string_view text) { return trim_start(text).empty(); }

std::string_view trim_end(std::string_view text, char c) {
  while (text.ends_with(c)) text.remove_suffix(1);
  return text;
}

std::string to_lower(std::string_view text) {
  std::u32string chars = to_chars(text);
  // Maps one code point to one, so the character count stays the same though the byte length may
  // change.
  for (char32_t& c : chars) c = utf8proc_tolower(static_cast<utf8proc_int32_t>(c));
  return to_utf8(chars);
}

std::string to_ascii_lower(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(), ascii_lower);
  return lower;
}

// Folds A to Z alone, so an accented letter differs from its other case.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, {}, ascii_lower, ascii_lower);
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != text.npos; }

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string replaced;
  // An empty from would match forever, so it skips the loop. Inserted text is not searched again:
  // "aa" to "a" turns "aaaa" into "aa".
  for (std::size_t at = 0; !from.empty() && (at = text.find(from)) != text.npos;) {
    replaced.append(text.substr(0, at)).append(to);
    text.remove_prefix(at + from.size());
  }
  return replaced.append(text);
}

// Keeps empty pieces: "a,,b" split at the comma gives "a", "" and "b", and empty text gives one
// empty piece.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (std::size_t at = 0; (at = text.find(separator)) != text.npos; text.remove_prefix(at + 1)) {
    pieces.push_back(text.substr(0, at));
  }
  pieces.push_back(text);
  return pieces;
}

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  // Skips leading and repeated white space, so no word is empty and blank text gives none.
  while (!(text = trim_start(text)).empty()) {
    std::size_t end = 0;
    while (end < text.size()) {
      const DecodedChar c = decode_char(text.substr(end));
      if (is_white_space(c.value)) break;
      end += c.size;
    }
    words.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return words;
}

}  // namespace dorsk
