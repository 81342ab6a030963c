#include "sync/sync_pass.h"

#include "dorsk/library/sync_state.h"

namespace dorsk::sync {
namespace {

using library::LibraryResult;
using library::LibraryStore;
using library::NoteVersion;
using library::SharedLibrary;

constexpr std::uint32_t kBatchSize = 20;
constexpr std::uint32_t kChangePageSize = 200;

struct PendingPush {
  NoteVersion version;
  library::NoteRecord note;
};

LibraryResult<std::vector<PendingPush>> load_push_batch(const LibraryStore& store) {
  std::vector<PendingPush> batch;
  for (NoteVersion& version : TRY(dirty_notes(store, kBatchSize))) {
    auto note = TRY(store.load_meeting(version.id));
    if (note) batch.push_back({std::move(version), std::move(*note)});
  }
  return batch;
}

/// True when the note is settled; one that was changed meanwhile is not.
LibraryResult<bool> record_outcome(LibraryStore& store, const NoteVersion& sent,
                                   const PushOutcome& outcome) {
  switch (outcome.kind) {
    case PushOutcome::Kind::Stored:
      return record_push_accepted(store, sent, outcome.revision, outcome.merged);
    case PushOutcome::Kind::Forbidden:
      return record_push_rejected(store, sent, library::Rejection::Forbidden);
    case PushOutcome::Kind::Invalid:
      return record_push_rejected(store, sent, library::Rejection::Invalid);
    case PushOutcome::Kind::Gone: return store.delete_meeting(sent.id);
  }
  panic("unknown push outcome");
}

// The three steps below answer whether there may be more to do.

SyncResult<bool> push_batch(SharedLibrary& library, const SyncClient& client) {
  bool progress = false;
  const auto batch = TRY(load_push_batch(*library.lock()));
  for (const auto& [version, note] : batch) {
    TRY(mark_push_attempted(*library.lock(), version.id));
    const PushOutcome outcome = TRY(client.push_note(note));
    progress |= TRY(record_outcome(*library.lock(), version, outcome));
  }
  return progress;
}

SyncResult<bool> refetch_batch(SharedLibrary& library, const SyncClient& client) {
  bool progress = false;
  const auto batch = TRY(refetch_notes(*library.lock(), kBatchSize));
  for (const std::string& id : batch) {
    if (const auto remote = TRY(client.fetch_remote_note(id))) {
      progress |= TRY(apply_remote_note(*library.lock(), remote->note, remote->revision));
    } else {
      TRY(clear_refetch(*library.lock(), id));
      progress = true;
    }
  }
  return progress;
}

SyncResult<> apply_change(SharedLibrary& library, const SyncClient& client,
                          const ChangeItemBody& change) {
  if (change.deleted) {
    TRY(library.lock()->delete_meeting(change.id));
    return {};
  }
  const auto known = TRY(server_revision_of(*library.lock(), change.id));
  if (known && *known >= change.revision) return {};
  const auto remote = TRY(client.fetch_remote_note(change.id));
  if (remote) TRY(apply_remote_note(*library.lock(), remote->note, remote->revision));
  return {};
}

SyncResult<bool> pull_page(SharedLibrary& library, const SyncClient& client) {
  const std::int64_t cursor = TRY(read_sync_cursor(*library.lock()));
  const ChangesBody page = TRY(client.fetch_changes(cursor, kChangePageSize));
  for (const ChangeItemBody& change : page.items) TRY(apply_change(library, client, change));
  if (page.next_since <= cursor) return false;
  TRY(write_sync_cursor(*library.lock(), page.next_since));
  return page.has_more;
}

}  // namespace

SyncResult<> sync_notes(SharedLibrary& library, const SyncClient& client) {
  for (const auto step : {push_batch, refetch_batch, pull_page}) {
    for (bool more = true; more;) more = TRY(step(library, client));
  }
  return {};
}

}  // namespace dorsk::sync
