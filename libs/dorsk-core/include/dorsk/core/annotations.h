#pragma once

#include "dorsk/core/transcript.h"

// Whisper describes what is not speech in brackets or parentheses ("[BLANK_AUDIO]", "(wind
// blowing)") or with music signs. None of that belongs in a transcript.

namespace dorsk {

/// The text without its annotations and music signs, trimmed, with one space where one was cut
/// out of the middle. An annotation left open runs to the end.
std::string without_annotations(std::string_view text);

/// The same for timed words: a word that opens an annotation, the words inside it and the word
/// that closes it are dropped, and so is a word of music signs alone.
std::vector<WordTiming> without_annotated_words(std::vector<WordTiming> words);

}  // namespace dorsk
