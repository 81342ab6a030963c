#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dorsk/core/transcript.h"
#include "file_transcription/hearing.h"

// A segment's words, taken apart word by word with their times, and segments moved into room.

namespace dorsk::file_transcription {

/// The texts of `segments`, a space between each: their words stay apart.
std::string text_of(std::span<const TranscriptSegment> segments);

/// `more` after the segments of `to`.
void append(Transcript& to, Transcript more);

/// Whether `word`, as Whisper wrote it with its marks, and those it wrote apart, ends a sentence.
bool ends_a_sentence(std::string_view word);

/// `segment` where it is if that lies between `from` and `until`, and else moved there, its
/// words in their order, squeezed into the room there is.
TranscriptSegment fitted(TranscriptSegment segment, Duration from, Duration until);

/// The words of `text` split at white space, each with the white space before it and the marks
/// that Whisper wrote apart after it.
std::vector<std::string_view> spaced_words(std::string_view text);

/// Whether the text of `segment`, its words and its timed words match word for word: only then
/// do its words tell where to part it.
bool words_match(const TranscriptSegment& segment);

/// The timed words of `segment`'s words from its `first` to its `last`, whose words match.
std::span<const WordTiming> timed_words_between(const TranscriptSegment& segment, std::size_t first,
                                                std::size_t last);

/// The words of `segment`, whose words match, from its `first` to its `last`, between two times.
TranscriptSegment words_between(const TranscriptSegment& segment, std::size_t first,
                                std::size_t last, Stretch times);

/// `segment` parted at `pause` before its last `count` words, which were said after it. Where its
/// text, its words and its timed words do not match word for word, nothing tells where to part
/// it, and it stays.
Transcript parted_before_its_last(const TranscriptSegment& segment, std::size_t count,
                                  Stretch pause);

}  // namespace dorsk::file_transcription
