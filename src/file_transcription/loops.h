#pragma once

#include <string_view>

#include "dorsk/core/transcript.h"

// Whisper prompts each window with the text before it, so a sentence may come back as the prompt
// of the next window, and the next, and repeat segment after segment over other speech.

namespace dorsk::file_transcription {

/// Segments `first` to `last` (one past it).
struct SegmentRun {
  std::size_t first = 0;
  std::size_t last = 0;

  bool operator==(const SegmentRun&) const = default;
};

/// How many times shorter the text gets when every repeat of at least four bytes is coded in
/// three, as a pointer back to where it was before. Speech gives little more than 1; text that
/// goes round in a loop gives 2 and more.
double compression_ratio(std::string_view text);

/// Whether a text goes round in a loop within itself, as "he is, he is, he is, he is".
bool goes_round(std::string_view text);

/// Whether two words or more come three times in a row in `text`, the third time two of them at
/// least, as "in the house of the house of the house": Whisper going round within a segment, where
/// too little of it loops for the text to compress well.
bool repeats_its_words(std::string_view text);

/// The runs, in order and apart from one another, where one text comes back at least three times
/// in a row, where a segment repeats its words, or where the text of half a minute compresses too
/// well. Timing cannot tell such a run from a sentence said three times, for a loop may keep times
/// that follow the speech.
std::vector<SegmentRun> looping_runs(const Transcript& segments);

/// In order of their first segment; runs that overlap or touch become one.
std::vector<SegmentRun> joined(std::vector<SegmentRun> runs);

}  // namespace dorsk::file_transcription
