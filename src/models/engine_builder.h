#pragma once

#include "dorsk/core/engine.h"
#include "models/local_models.h"

namespace dorsk::models {

/// Loads the model, which takes a while. `language` may be empty or "auto".
CoreResult<std::unique_ptr<OfflineEngine>> build_offline_engine(const ResolvedModel& resolved,
                                                                const std::string& language);

}  // namespace dorsk::models
