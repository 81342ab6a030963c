#pragma once

#include <set>

#include "auth/account.h"
#include "dorsk/base/thread.h"
#include "frontend/event_bus.h"
#include "psychology/draft_key.h"
#include "psychology/draft_store.h"

namespace dorsk::psychology {

/// The signed-in account's key, or "psychology_scope_unknown".
Result<std::string> current_draft_scope(const auth::Account& account);

/// The drafts that wait for a decision. An account sees only its own; those of every account are
/// deleted once they have expired or are damaged. Calls block. Safe to call from any thread.
class PendingDrafts {
 public:
  /// The drafts' folder, and the keychain that holds their key.
  struct Location {
    Path dir;
    std::shared_ptr<platform::Keychain> keychain;
  };

  PendingDrafts(const Location& location, const auth::Account& account,
                std::shared_ptr<const Clock> clock, EventBus events);

  /// Sweeps, and from then on deletes each draft when its time is up.
  void start();
  /// Deletes what has expired or is damaged, and retries the writes that have failed. Without
  /// drafts it leaves the keychain alone.
  Result<> sweep();

  /// For the start of a session: fails now for whatever would refuse its draft at the end, and
  /// gives the key, which the keychain may withhold by then.
  Result<SealingKey> prepare_seal(const DraftBody& draft);
  /// Writes the draft and announces it. A live draft of the same meeting is replaced and passes on
  /// its creation time. The draft is kept even when the failure is the disk's, or that its account
  /// has been signed out meanwhile.
  Result<> seal(DraftBody draft, const SealingKey& key);

  /// `[{draftId, clientCardId, createdAtMs, expiresAtMs}]`, oldest first.
  Result<Json> psychology_pending_list();
  /// `{draftId, clientCardId, expiresAtMs, putSessionBody}`.
  Result<Json> psychology_pending_open(const std::string& id);

  /// The draft, if it is the signed-in account's, sound and still live.
  Result<DraftBody> open_draft_in_scope(const std::string& id);
  /// Keeps the file if the meeting has been sealed again since `draft` was opened.
  Result<> remove_decided(const DraftBody& draft);
  /// A draft that cannot be read stays, since nobody can tell whose it is. A session of the
  /// account that still runs will leave none.
  Result<> purge_account_drafts(const std::string& account_key);

 private:
  /// Sweeps, and gives what is left.
  Result<std::vector<DraftBody>> live_drafts();
  /// Tidies the folder, and tells whether it holds any draft.
  bool tidy_and_find_drafts();
  bool has_expired(const DraftBody& draft) const;
  /// Fails if the draft may not be written.
  Result<std::int64_t> creation_time(const DraftStore& store, const SealingKey& key,
                                     const DraftBody& draft) const;
  Result<> announce(const DraftBody& draft) const;

  /// Sweeps, and gives the time at which the next sweep is due.
  std::int64_t sweep_and_plan();
  void delete_drafts_on_time(const std::stop_token& stop);
  void schedule_pending_drafts_refresh() { wake_timer_.get().request_stop(); }

  /// Taken before the store's lock, never under it.
  DraftKey key_;
  /// Its lock keeps a sweep from deleting a file that was replaced after it was judged.
  Guarded<DraftStore> store_;
  Guarded<std::set<std::string>> deleted_accounts_;
  const auth::Account& account_;
  std::shared_ptr<const Clock> clock_;
  EventBus events_;
  Guarded<std::stop_source> wake_timer_;
  Thread timer_;
};

}  // namespace dorsk::psychology
