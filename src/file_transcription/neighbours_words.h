#pragma once

#include <functional>

#include "file_transcription/missed_speech.h"

// A stretch decoded again lies between segments whose times Whisper may have ended early or begun
// late, so what it gives may say again what they said.

namespace dorsk::file_transcription {

/// The segments on either side of `stretch`, and those it replaces, that may have said what it
/// gives again: Whisper's segments may end a whole sentence early, or begin one late.
SegmentRun neighbours_of(const Transcript& segments, const Redecoding& stretch);

/// Whether the segment of that index beside a stretch holds its own speech: the detector hears
/// speech under its times that its text said once could be, or the stretch takes in each
/// neighbour that could hold it (see `said_again_beside`). Of one that may not, the times may be
/// off by a sentence, and the speech of what the stretch gives may be its.
using HoldsOwnSpeech = std::function<bool(std::size_t segment)>;

inline const HoldsOwnSpeech kEachHoldsItsOwn = [](std::size_t) { return true; };
inline const HoldsOwnSpeech kMayHoldTheirs = [](std::size_t) { return false; };

/// Leaves out of what a stretch gave when decoded again the segments whose words are all, or
/// nearly all, in one of the two segments on either side of it, and the words at its start that
/// the segment before it ended with, or at its end that the segment after it began with: those
/// were heard there already, but their times ended early or began late. A segment that says again
/// all of what a neighbour holding its own speech said is left out only where their times meet:
/// apart, it was said twice. `stretch` is one that `find_redecodings` gave for `segments`, or one
/// taken out over its neighbours.
void drop_neighbours_words(Transcript& again, const Transcript& segments, const Redecoding& stretch,
                           const HoldsOwnSpeech& holds_its_own = kMayHoldTheirs);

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
