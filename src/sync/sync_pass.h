#pragma once

#include "dorsk/library/store.h"
#include "sync/sync_client.h"

namespace dorsk::sync {

/// Pushes the notes that changed here, fetches those that the server merged, and pulls what changed
/// elsewhere. Each outcome is stored before the next request, so the pass after a failed one goes
/// on where that ended. The library is never locked across a request; the caller sees to it that it
/// is the client's account's and stays so. A note that fails by itself fails the pass only after
/// the other notes have had their turn.
SyncResult<> sync_notes(library::SharedLibrary& library, const SyncClient& client);

}  // namespace dorsk::sync
