#pragma once

#include "dorsk/core/engine.h"
#include "dorsk/core/stages.h"
#include "dorsk/speech/analyzer.h"

namespace dorsk::speech {

/// `Analyzer::analyze` for a system without a streaming recogniser: each phrase that the segmenter
/// finds in audio at `kSpeechRate` gives a final result, and the phrase in progress gives volatile
/// ones whenever the engine has time for them.
CoreResult<> recognise_phrases(Segmenter& segmenter, OfflineEngine& engine, Channel<Samples>& input,
                               const Analyzer::ResultSink& report, const std::stop_token& stop);

}  // namespace dorsk::speech
