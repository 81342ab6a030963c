#include "sync/sync_pass.h"

#include <set>

#include "dorsk/library/sync_state.h"

namespace dorsk::sync {
namespace {

using library::LibraryResult;
using library::LibraryStore;
using library::NoteVersion;
using library::SharedLibrary;

constexpr std::uint32_t kBatchSize = 20;
constexpr std::uint32_t kChangePageSize = 200;
/// With more failures than this the fault is not the notes', and the server is left in peace.
constexpr std::size_t kMaxSetAside = 20;

struct PendingPush {
  NoteVersion version;
  library::NoteRecord note;
};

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

class Pass {
 public:
  Pass(SharedLibrary& library, const SyncClient& client) : library_(library), client_(client) {}

  SyncResult<> run() {
    while (TRY(push_batch())) continue;
    while (TRY(refetch_batch())) continue;
    TRY(pull());
    if (first_failure_) return fail(*first_failure_);
    return {};
  }

 private:
  /// Goes on without a note whose failure may be its own, so that it holds up no other.
  SyncResult<> set_aside(const std::string& id, const SyncError& error) {
    if (error.kind != SyncError::Kind::Failed || set_aside_.size() == kMaxSetAside) {
      return fail(error);
    }
    set_aside_.insert(id);
    if (!first_failure_) first_failure_ = error;
    return {};
  }

  /// The notes that were set aside still head the work lists.
  std::uint32_t list_limit() const { return kBatchSize + set_aside_.size(); }

  SyncResult<std::vector<PendingPush>> load_push_batch() {
    const auto store = library_.lock();
    std::vector<PendingPush> batch;
    for (NoteVersion& version : TRY(dirty_notes(*store, list_limit()))) {
      if (set_aside_.contains(version.id)) continue;
      auto note = store->load_meeting(version.id);
      if (!note) {
        TRY(set_aside(version.id, std::move(note.error())));
      } else if (*note) {
        batch.push_back({std::move(version), std::move(**note)});
      }
    }
    return batch;
  }

  // These two answer whether there may be more to do.

  SyncResult<bool> push_batch() {
    bool progress = false;
    for (const auto& [version, note] : TRY(load_push_batch())) {
      TRY(mark_push_attempted(*library_.lock(), version.id));
      if (const auto outcome = client_.push_note(note)) {
        progress |= TRY(record_outcome(*library_.lock(), version, *outcome));
      } else {
        TRY(set_aside(version.id, outcome.error()));
        progress = true;
      }
    }
    return progress;
  }

  SyncResult<bool> refetch_batch() {
    bool progress = false;
    const auto batch = TRY(refetch_notes(*library_.lock(), list_limit()));
    for (const std::string& id : batch) {
      if (!set_aside_.contains(id)) progress |= TRY(fetch(id));
    }
    return progress;
  }

  /// False when a change made here keeps the server's copy out.
  SyncResult<bool> fetch(const std::string& id) {
    const auto remote = client_.fetch_remote_note(id);
    if (!remote) {
      TRY(set_aside(id, remote.error()));
    } else if (!*remote) {
      TRY(clear_refetch(*library_.lock(), id));
    } else {
      return TRY(apply_remote_note(*library_.lock(), (*remote)->note, (*remote)->revision));
    }
    return true;
  }

  /// False when the note is set aside, and so the change is still to be applied.
  SyncResult<bool> apply_change(const ChangeItemBody& change) {
    if (change.deleted) {
      TRY(library_.lock()->delete_meeting(change.id));
      return true;
    }
    const auto known = TRY(server_revision_of(*library_.lock(), change.id));
    if (known && *known >= change.revision) return true;
    if (!set_aside_.contains(change.id)) TRY(fetch(change.id));
    return !set_aside_.contains(change.id);
  }

  /// The stored cursor stays before the first change that could not be applied.
  SyncResult<> pull() {
    std::int64_t cursor = TRY(read_sync_cursor(*library_.lock()));
    bool complete = true;
    for (bool more = true; more;) {
      const ChangesBody page = TRY(client_.fetch_changes(cursor, kChangePageSize));
      for (const ChangeItemBody& change : page.items) complete &= TRY(apply_change(change));
      if (page.next_since <= cursor) break;
      cursor = page.next_since;
      if (complete) TRY(write_sync_cursor(*library_.lock(), cursor));
      more = page.has_more;
    }
    return {};
  }

  SharedLibrary& library_;
  const SyncClient& client_;
  std::set<std::string> set_aside_;
  std::optional<SyncError> first_failure_;
};

}  // namespace

SyncResult<> sync_notes(SharedLibrary& library, const SyncClient& client) {
  return Pass(library, client).run();
}

}  // namespace dorsk::sync
