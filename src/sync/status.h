#pragma once

#include "dorsk/base/json.h"

namespace dorsk::sync {

struct SyncStatus {
  /// A pass in progress, or how the last one ended.
  enum class State { Idle, Syncing, Offline, Auth, Error };

  State state = State::Idle;
  std::optional<std::int64_t> last_synced_ms;  ///< Of the last pass that succeeded.
  std::int64_t rejected = 0;                   ///< Notes that the server refused.
};

Json to_json(const SyncStatus& status);

}  // namespace dorsk::sync
