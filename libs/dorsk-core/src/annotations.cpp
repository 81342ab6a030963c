#include "dorsk/core/annotations.h"

#include <algorithm>

#include "dorsk/base/text.h"

namespace dorsk {
namespace {

bool is_music_sign(char32_t c) {
  return (c >= U'\u2669' && c <= U'\u266C') || c == U'\U0001F3B5' || c == U'\U0001F3B6';
}

char closer_of(char32_t opener) {
  if (opener == U'[') return ']';
  if (opener == U'(') return ')';
  return '\0';
}

/// Walks text character by character and keeps what no annotation covers.
class AnnotationFilter {
 public:
  /// Whether `c` is spoken text.
  bool keeps(char32_t c) {
    if (closer_) {
      if (c == static_cast<char32_t>(closer_)) closer_ = '\0';
      return false;
    }
    closer_ = closer_of(c);
    return !closer_ && !is_music_sign(c);
  }

 private:
  char closer_ = '\0';
};

}  // namespace

std::string without_annotations(std::string_view text) {
  std::string kept;
  bool gap = false;
  AnnotationFilter filter;
  for (std::string_view rest = text; !rest.empty();) {
    const DecodedChar c = decode_char(rest);
    const std::string_view bytes = rest.substr(0, c.size);
    rest.remove_prefix(c.size);
    if (!filter.keeps(c.value) || is_white_space(c.value)) {
      gap = true;
      continue;
    }
    if (gap && !kept.empty()) kept += ' ';
    gap = false;
    kept += bytes;
  }
  return kept;
}

std::vector<WordTiming> without_annotated_words(std::vector<WordTiming> words) {
  AnnotationFilter filter;
  std::erase_if(words, [&](WordTiming& word) {
    std::string kept;
    bool spoken = false;
    for (std::string_view rest = word.text; !rest.empty();) {
      const DecodedChar c = decode_char(rest);
      const std::string_view bytes = rest.substr(0, c.size);
      rest.remove_prefix(c.size);
      if (!filter.keeps(c.value)) continue;
      spoken |= !is_white_space(c.value);
      kept += bytes;
    }
    word.text = std::move(kept);
    return !spoken;
  });
  return words;
}

}  // namespace dorsk
