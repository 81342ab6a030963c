/*
 * Wraps utf8proc for normal forms, categories and grapheme clusters, and walks through UTF-8 text
 * one character at a time. The clusters are views into the caller's text, so they are valid only
 * as long as that text is.
 */
#include "tokenizer/unicode.h"

#include <utf8proc.h>

#include <cstdlib>

#include "dorsk/base/panic.h"
#include "dorsk/base/scope.h"
#include "dorsk/base/text.h"

namespace dorsk::embed {
namespace {

std::string to_normal_form(std::string_view text, utf8proc_option_t form) {
  utf8proc_uint8_t* mapped = nullptr;
  const utf8proc_ssize_t length =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()), std::ssize(text),
                   &mapped, static_cast<utf8proc_option_t>(form | UTF8PROC_STABLE));
  // Takes ownership before the error check, so that the buffer is freed on either way out.
  const CHandle<utf8proc_uint8_t, std::free> owned(mapped);
  if (length < 0) panic(utf8proc_errmsg(length));
  return {mapped, mapped + length};
}

}  // namespace

std::string_view category_of(char32_t c) {
  return utf8proc_category_string(static_cast<utf8proc_int32_t>(c));
}

std::string to_nfc(std::string_view text) { return to_normal_form(text, UTF8PROC_COMPOSE); }
std::string to_nfd(std::string_view text) { return to_normal_form(text, UTF8PROC_DECOMPOSE); }

std::vector<std::string_view> split_graphemes(std::string_view text) {
  std::vector<std::string_view> graphemes;
  utf8proc_int32_t previous = 0;
  utf8proc_int32_t state = 0;
  while (!text.empty()) {
    // Has to come before take_char, which moves the view past this character.
    const auto current = static_cast<utf8proc_int32_t>(decode_char(text).value);
    const std::string_view bytes = take_char(text);
    // The state carries what one pair of characters cannot tell, such as whether a regional
    // indicator is the first or second half of a flag.
    if (graphemes.empty() || utf8proc_grapheme_break_stateful(previous, current, &state)) {
      graphemes.push_back(bytes);
    } else {
      // The bytes follow the last cluster directly, so widening its view is enough: "e" and a
      // two-byte combining accent become one view of three bytes.
      graphemes.back() = {graphemes.back().begin(), bytes.end()};
    }
    previous = current;
  }
  return graphemes;
}

std::string_view take_char(std::string_view& text) {
  const std::string_view first = text.substr(0, decode_char(text).size);
  text.remove_prefix(first.size());
  return first;
}

}  // namespace dorsk::embed
