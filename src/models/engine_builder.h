#pragma once

#include "dorsk/core/engine.h"
#include "models/resolved_model.h"

// These load the model, which takes a while.

namespace dorsk::models {

/// `language` may be empty or "auto".
CoreResult<std::unique_ptr<OfflineEngine>> build_offline_engine(const ResolvedModel& resolved,
                                                                const std::string& language);

/// For a model of the family `StreamingTransducer`.
CoreResult<std::unique_ptr<StreamingSession>> build_streaming_transducer(
    const ResolvedModel& resolved);

}  // namespace dorsk::models
