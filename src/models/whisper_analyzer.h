#pragma once

#include "dorsk/models/store.h"
#include "dorsk/speech/analyzer.h"

namespace dorsk::models {

/// On-device speech for Linux, which has none of its own: one of the small Whisper models behind
/// the voice-activity detector. If none is installed, the first use downloads one. `store` must
/// outlive the analyzers.
speech::AnalyzerFactory whisper_analyzers(const ModelStore& store);

}  // namespace dorsk::models
