#pragma once

#include "offline/catch_up.h"
#include "providers/cloud_providers.h"
#include "session/live_settings.h"

namespace dorsk::offline {

/// Catches up with the managed service's batch model, in the language that is set at the time, and
/// only for the account that made the recording. Both arguments must outlive the result.
BatchEngineBuilder managed_batch_engine(const providers::CloudProviders& providers,
                                        const session::LiveSettings& settings);

}  // namespace dorsk::offline
