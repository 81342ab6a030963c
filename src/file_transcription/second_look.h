#pragma once

#include "dorsk/core/engine.h"
#include "file_transcription/hearing.h"
#include "file_transcription/mend.h"

namespace dorsk::file_transcription {

/// Looks again at what an engine that carries its context from window to window gave for a
/// recording. Timing and the number of letters only choose where to listen again: over a loop,
/// around speech that no segment has, and under a segment whose words cannot fill the speech that
/// the detector hears there. There each saying is decoded on its own, without prompt or carried
/// context, cut from the next at a pause the detector hears, so that no two decodings hear the
/// same speech; and what they hear is kept. A text of the first decoding is dropped only where
/// listening again heard the same words there, or where it went round in a loop. Gives `segments`
/// as they were without timestamps, since then nothing can be placed, and for other engines.
CoreResult<Transcript> look_again(OfflineEngine& engine, SampleView samples,
                                  const TranscribeOptions& options, Transcript segments,
                                  const HearSpeech& hear);

/// `segments` with those that each mend replaces replaced, in their order, each segment after the
/// one before. What a mend puts in a pause, replacing none, goes before the segment after it,
/// whatever replaces that one.
Transcript spliced(Transcript segments, std::vector<Mend> mends);

/// What the gate's detector heard, on the timeline of the gated speech.
std::vector<HeardSpeech> heard_in_gated_speech(const GatedSpeech& gated);

}  // namespace dorsk::file_transcription
