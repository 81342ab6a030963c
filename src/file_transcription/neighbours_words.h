#pragma once

#include <functional>

#include "file_transcription/missed_speech.h"

// A stretch decoded again lies between segments whose times Whisper may have ended early or begun
// late, so what it gives may say again what they said.

namespace dorsk::file_transcription {

/// How near a text heard a second time is to the first, as `text_similarity` or
/// `text_containment` give it: an edit distance of at most 30 % of its letters.
inline constexpr float kHeardNear = 0.7F;

/// The segments on either side of `stretch`, and those it replaces, that may have said what it
/// gives again: Whisper's segments may end a whole sentence early, or begin one late.
SegmentRun neighbours_of(const Transcript& segments, const Redecoding& stretch);

/// Whether a segment of what a stretch gave, which says again what the segment of that index
/// beside the stretch said, was said apart from it: each has a saying of its own. Where it was
/// not, the neighbour's times may be off by a sentence, and the speech it heard again its.
using SaidApart = std::function<bool(const TranscriptSegment& again, std::size_t neighbour)>;

/// Where the stretch takes in each neighbour that could hold its speech (see `said_again_beside`).
inline const SaidApart kApartIsSaidTwice = [](const TranscriptSegment&, std::size_t) {
  return true;
};
inline const SaidApart kMaySayTheirs = [](const TranscriptSegment&, std::size_t) { return false; };

/// Whether the segment of that index beside a stretch holds a saying of its own (see
/// `holds_a_saying`). Where it holds none, Whisper heard its text from speech beside it.
using HoldsASaying = std::function<bool(std::size_t neighbour)>;

inline const HoldsASaying kEachHoldsItsSaying = [](std::size_t) { return true; };

/// Leaves out of what a stretch gave when decoded again the segments whose words are all, or
/// nearly all, in one of the two segments on either side of it, and the words at its start that
/// the segment before it ended with, or at its end that the segment after it began with: those
/// were heard there already, but their times ended early or began late. A segment that says again
/// all of what a neighbour said apart from it is left out only where their times meet: it was
/// said twice. A neighbour that `holds_a_saying` says holds none may have been heard a little
/// otherwise at the edge, all of it: "to" for "unto". `stretch` is one that `find_redecodings`
/// gave for `segments`, or one taken out over its neighbours.
void drop_neighbours_words(Transcript& again, const Transcript& segments, const Redecoding& stretch,
                           const SaidApart& said_apart = kMaySayTheirs,
                           const HoldsASaying& holds_a_saying = kEachHoldsItsSaying);

/// Leaves out of what a stretch gave each segment whose words are all, or nearly all, in the one
/// before it, unless the detector `heard` a saying of its own under it: decoded alone, Whisper may
/// hear the end of a sentence once more.
void drop_echoes(Transcript& again, std::span<const HeardSpeech> heard);

/// The segments from the first to the last one beside `stretch` of which what it gave says a
/// sentence again, with those that `stretch` replaces: `{stretch.first, stretch.last}` if none.
/// A sentence may well be said twice, and Whisper may have put a neighbour's text on other speech
/// than its own, so which of the two holds that speech only a decoding of both can tell.
SegmentRun said_again_beside(const Transcript& again, const Transcript& segments,
                             const Redecoding& stretch);

/// Puts back into what a stretch gave each segment that it replaces whose sentence neither it nor
/// a segment beside it says, unless those segments hold a loop: decoded alone, Whisper too may jump
/// over a sentence. Each goes after the last new segment that says a sentence said before it, onto
/// the longest speech there that the detector `heard` and no new segment covers, and where there
/// is none, between the new segments around it and within the stretch: the transcript stays in
/// the order of the speech. A few words are not put back, for they may well be there heard
/// otherwise.
void keep_unsaid_sentences(Transcript& again, const Transcript& segments, const Redecoding& stretch,
                           std::span<const HeardSpeech> heard);

}  // namespace dorsk::file_transcription
