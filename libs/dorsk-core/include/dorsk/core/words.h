#pragma once

#include "dorsk/core/transcript.h"

namespace dorsk {

/// Han, kana or Hangul.
bool is_cjk(char32_t c);

/// Joins a segment's timed tokens into timed words. A word starts at white space, every CJK
/// character is a word of its own, and markers in square brackets are dropped. A token may hold
/// part of a UTF-8 character; the words are valid text.
std::vector<WordTiming> merge_tokens_into_words(std::span<const WordTiming> tokens);

/// The words as one trimmed text.
std::string text_of_words(std::span<const WordTiming> words);

}  // namespace dorsk
