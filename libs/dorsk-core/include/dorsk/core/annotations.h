#pragma once

#include "dorsk/core/transcript.h"

// Whisper describes what is not speech in brackets or parentheses ("[BLANK_AUDIO]", "(wind
// blowing)") or with music signs. None of that belongs in a transcript. Speech has brackets too,
// "Organization (WHO)", "f(x)", "(1) plan", and those stay.

namespace dorsk {

/// The text without its notes of sounds and its music signs, trimmed, with white space made one
/// space. A note cut out of the middle leaves one space where it stood apart from both sides;
/// where it clung to one ("Thank you (laughs)."), the sides are joined as `append_spoken_text`
/// joins pieces of speech. A note is a closed bracket of words alone, at least two letters,
/// and in parentheses not an abbreviation in capitals; a text of nothing but brackets, music
/// signs and punctuation is all notes. An opener left open removes nothing.
std::string without_annotations(std::string_view text);

/// The same for timed words, read as one text: a word left with nothing spoken is dropped.
std::vector<WordTiming> without_annotated_words(std::vector<WordTiming> words);

}  // namespace dorsk
