/*
 * Writes a sync status as JSON; the table of names must keep the order of the enumerators, so that
 * Offline, at 2, gives "offline".
 */
#include "sync/status.h"

#include <array>

namespace dorsk::sync {

Json to_json(const SyncStatus& status) {
  constexpr std::array kStateNames = {"idle", "syncing", "offline", "auth", "error"};
  return Json::object({{"state", kStateNames.at(static_cast<std::size_t>(status.state))},
                       {"last_synced_ms", status.last_synced_ms},
                       {"rejected", status.rejected}});
}

}  // namespace dorsk::sync
