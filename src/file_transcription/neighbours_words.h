#pragma once

#include "file_transcription/missed_speech.h"

// A stretch decoded again lies between segments whose times Whisper may have ended early or begun
// late, so what it gives may say again what they said.

namespace dorsk::file_transcription {

/// Leaves out of what a stretch gave when decoded again the segments whose words are all, or
/// nearly all, in one of the two segments on either side of it, and the words at its start that
/// the segment before it ended with, or at its end that the segment after it began with: those
/// were heard there already, but their times ended early or began late. `stretch` is one that
/// `find_redecodings` gave for `segments`.
void drop_neighbours_words(Transcript& again, const Transcript& segments,
                           const Redecoding& stretch);

}  // namespace dorsk::file_transcription
