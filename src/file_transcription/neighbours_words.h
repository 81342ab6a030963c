#pragma once

#include "file_transcription/missed_speech.h"

// A stretch decoded again lies between segments whose times Whisper may have ended early or begun
// late, so what it gives may say again what they said.

namespace dorsk::file_transcription {

/// What the segments beside a stretch may hold: the speech of what it gave, when their times may
/// be off by a sentence, or only their own, when the stretch takes in each neighbour that could
/// hold it (see `said_again_beside`).
enum class Neighbours { may_hold_its_speech, hold_their_own };

/// Leaves out of what a stretch gave when decoded again the segments whose words are all, or
/// nearly all, in one of the two segments on either side of it, and the words at its start that
/// the segment before it ended with, or at its end that the segment after it began with: those
/// were heard there already, but their times ended early or began late. Where the neighbours hold
/// their own speech, a segment that says again all of what a neighbour said is left out only where
/// their times meet: apart, it was said twice. `stretch` is one that `find_redecodings` gave for
/// `segments`, or one taken out over its neighbours.
void drop_neighbours_words(Transcript& again, const Transcript& segments, const Redecoding& stretch,
                           Neighbours neighbours = Neighbours::may_hold_its_speech);

/// The segments from the first to the last one beside `stretch` of which what it gave says a
/// sentence again, with those that `stretch` replaces: `{stretch.first, stretch.last}` if none.
/// A sentence may well be said twice, and Whisper may have put a neighbour's text on other speech
/// than its own, so which of the two holds that speech only a decoding of both can tell.
SegmentRun said_again_beside(const Transcript& again, const Transcript& segments,
                             const Redecoding& stretch);

/// Puts back into what a stretch gave each segment that it replaces whose sentence neither it nor
/// a segment beside it says, unless those segments hold a loop: decoded alone, Whisper too may jump
/// over a sentence, and where the segments' times were off by one, its speech may lie beyond the
/// stretch. Each goes after the last new segment that says a sentence said before it, and no
/// earlier than that one ends. A few words are not put back, for they may well be there heard
/// otherwise.
void keep_unsaid_sentences(Transcript& again, const Transcript& segments,
                           const Redecoding& stretch);

}  // namespace dorsk::file_transcription
