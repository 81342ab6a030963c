#pragma once

#include <string>
#include <string_view>
#include <vector>

// The Unicode that only tokenizers need. Texts are valid UTF-8.

namespace dorsk::embed {

/// The general category, such as "Mn".
std::string_view category_of(char32_t c);

std::string to_nfc(std::string_view text);
std::string to_nfd(std::string_view text);

/// The extended grapheme clusters.
std::vector<std::string_view> split_graphemes(std::string_view text);

/// Removes the first character from a text that is not empty, and returns it.
std::string_view take_char(std::string_view& text);

}  // namespace dorsk::embed
