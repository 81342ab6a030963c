#pragma once

#include "dorsk/core/engine.h"
#include "file_transcription/missed_speech.h"

namespace dorsk::file_transcription {

/// Looks again at what an engine that carries its context from window to window gave for a
/// recording: each stretch that `find_redecodings` finds is decoded again on its own, without
/// prompt or carried context, and its segments take the place of those there were. Where it says a
/// sentence of a segment beside it again, it is decoded once more together with that segment. The
/// engine filters them as it filtered the first ones. A sentence of those segments that it does not
/// say stays, unless they hold a loop. Gives `segments` as they were without
/// timestamps, since then nothing can be placed, and for other engines.
CoreResult<Transcript> look_again(OfflineEngine& engine, SampleView samples,
                                  const TranscribeOptions& options, Transcript segments,
                                  const HearSpeech& hear);

/// What the gate's detector heard, on the timeline of the gated speech.
std::vector<HeardSpeech> heard_in_gated_speech(const GatedSpeech& gated);

}  // namespace dorsk::file_transcription
