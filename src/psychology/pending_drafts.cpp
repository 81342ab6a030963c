/*
 * Seals finished sessions as drafts, lists and opens them for the signed-in account, and deletes
 * them when their lifetime ends. A draft passes prepare_seal for an early check and seal for
 * writing; a decision, a purge or the expiry sweep later removes it. Calls to key_ are made while
 * store_ is unlocked, because the keychain may wait for the user and would hold up everyone who
 * needs the store.
 */
#include "psychology/pending_drafts.h"

#include <algorithm>

#include "auth/api_client.h"
#include "psychology/vocabulary.h"

namespace dorsk::psychology {
namespace {

/// A sleep stands still while the machine is suspended, so the timer looks at the date this often.
constexpr std::chrono::milliseconds kLongestSleep = 1min;
/// Long, because each try may ask the user to unlock the keychain.
constexpr std::chrono::milliseconds kRetryAfterFailedSweep = 1h;

const char* fault_code(DraftFault fault) {
  return fault == DraftFault::Damaged ? kDraftCorrupt : kDraftMissing;
}

/// Without copying the bytes of either.
bool same_key(const SealingKey& one, const SealingKey& other) {
  return one.open(other.seal("")).has_value();
}

Json describe(const DraftBody& draft) {
  return Json::object(
      {{"draftId", draft.draft_id}, {"clientCardId", draft.binding.client_card_id}});
}

}  // namespace

Result<std::string> current_draft_scope(const auth::Account& account) {
  const auto identity = account.current_account_identity();
  if (!identity) return fail(kScopeUnknown);
  return account_key(*identity);
}

PendingDrafts::PendingDrafts(const Location& location, const auth::Account& account,
                             std::shared_ptr<const Clock> clock, EventBus events)
    : key_(location.dir, location.keychain),
      store_(DraftStore(location.dir), kStatePoisoned),
      account_(account),
      clock_(std::move(clock)),
      events_(std::move(events)) {}

// The first sweep runs on the caller's thread. Its failure is ignored, since the timer thread
// begins with a sweep of its own.
void PendingDrafts::start() {
  (void)sweep();
  timer_ = Thread("draft-expiry", std::bind_front(&PendingDrafts::delete_drafts_on_time, this));
}

Result<> PendingDrafts::sweep() {
  TRY(live_drafts());
  return {};
}

Result<std::vector<DraftBody>> PendingDrafts::live_drafts() {
  std::vector<DraftBody> live;
  // With no drafts the keychain is left alone, so the user is not asked to unlock it for nothing.
  if (!tidy_and_find_drafts()) return live;
  const auto key = TRY(key_.load());
  // Without a key no draft can be judged, so none is deleted.
  if (!key) return live;

  const auto store = store_.lock();
  const auto ids = store->ids();  // Anew, since drafts may have come or gone meanwhile.
  if (!ids) return live;
  for (const std::string& id : *ids) {
    auto draft = store->read(*key, id);
    // Expired and damaged drafts are deleted. An unreadable one stays, as a passing I/O error says
    // nothing about its content.
    if (draft && !has_expired(*draft)) {
      live.push_back(std::move(*draft));
    } else if (draft || draft.error() == DraftFault::Damaged) {
      (void)store->remove(id);
    }
  }
  return live;
}

bool PendingDrafts::tidy_and_find_drafts() {
  const auto store = store_.lock();
  store->remove_leftovers();
  store->retry_writes();
  const auto ids = store->ids();
  return ids && !ids->empty();
}

bool PendingDrafts::has_expired(const DraftBody& draft) const {
  // The limit itself counts as expired: a draft created at 1,000 is live at 86,400,999 and expired
  // at 86,401,000.
  return clock_->unix_millis() >= draft.expires_at_ms();
}

std::int64_t PendingDrafts::sweep_and_plan() {
  const auto drafts = live_drafts();
  if (!drafts) return clock_->unix_millis() + kRetryAfterFailedSweep.count();
  // Starts a full lifetime ahead and is pulled in to the earliest expiry. At 10:00, drafts that
  // expire at 12:00 and 18:00 make it 12:00; with no drafts it is 10:00 the next day.
  std::int64_t due_ms = clock_->unix_millis() + kDraftLifetime.count();
  for (const DraftBody& draft : *drafts) due_ms = std::min(due_ms, draft.expires_at_ms());
  return due_ms;
}

void PendingDrafts::delete_drafts_on_time(const std::stop_token& stop) {
  while (!stop.stop_requested()) {
    // Armed before the sweep, so that a change during it cuts the sleep short.
    std::stop_source wake;
    wake_timer_.set(wake);
    const std::stop_callback wake_at_exit(stop, [&] { wake.request_stop(); });

    const std::int64_t due_ms = sweep_and_plan();
    const auto left = [&] { return std::chrono::milliseconds(due_ms - clock_->unix_millis()); };
    // The time left is worked out anew from the clock after each piece, so 150 seconds are slept
    // as 60, 60 and 30. A wake-up ends this inner loop and leads to a new sweep, or out of the
    // outer loop if a stop was requested.
    while (left() > 0ms && clock_->sleep_for(std::min(left(), kLongestSleep), wake.get_token())) {
      store_.lock()->retry_writes();
    }
  }
}

Result<SealingKey> PendingDrafts::prepare_seal(const DraftBody& draft) {
  SealingKey key = TRY(key_.load_or_create());
  // Run for its checks alone; the time is dropped. seal repeats them, since the store or the
  // deleted accounts may have changed by then.
  TRY(creation_time(*store_.lock(), key, draft));
  return key;
}

Result<> PendingDrafts::seal(DraftBody draft, const SealingKey& key) {
  Result<> written;
  {
    const auto store = store_.lock();
    draft.created_at_ms = TRY(creation_time(*store, key, draft));
    // A failed write is remembered and not returned at once: the store holds the draft in memory,
    // so it is still announced below, and the write error then wins over the result of the
    // announcement.
    written = store->write(key, draft);
  }
  // Asked only now, since it may wait for the user. If the keychain has lost the key during the
  // session, the next sweep would take the draft for damaged.
  if (const auto current = key_.load_or_create(); current && !same_key(*current, key)) {
    const auto store = store_.lock();
    if (!store->read(*current, draft.draft_id)) written = store->write(*current, draft);
  }
  schedule_pending_drafts_refresh();
  const Result<> announced = announce(draft);
  return written ? announced : written;
}

Result<std::int64_t> PendingDrafts::creation_time(const DraftStore& store, const SealingKey& key,
                                                  const DraftBody& draft) const {
  if (deleted_accounts_.lock()->contains(draft.binding.account_key)) return fail(kScopeUnknown);
  if (!is_valid_id(draft.draft_id)) return fail(kBadId);
  const auto earlier = store.read(key, draft.draft_id);
  // One that does not open, or is about to be swept, must not cost the new transcript.
  if (!earlier || has_expired(*earlier)) return clock_->unix_millis();
  // A live draft under this id with another binding is refused here, before it could be
  // overwritten.
  if (earlier->binding != draft.binding) return fail(kScopeMismatch);
  if (!earlier->has_id(draft.draft_id)) return fail(kDraftCorrupt);
  // Sealing again keeps the first time and so does not prolong the draft's life: sealed at 1,000
  // and again at 5,000, it still counts from 1,000.
  return earlier->created_at_ms;
}

/// Only to the draft's own account. A keychain that cannot be read is no sign of another.
Result<> PendingDrafts::announce(const DraftBody& draft) const {
  const auto signed_in = signed_in_account_key(account_);
  if (!signed_in && signed_in.error() == auth::not_signed_in_error()) return fail(kScopeUnknown);
  if (signed_in && *signed_in != draft.binding.account_key) return fail(kScopeMismatch);
  events_.emit_to_frontend("psychology://pending",
                           describe(draft).set("expiresAtMs", draft.expires_at_ms()));
  return {};
}

Result<Json> PendingDrafts::psychology_pending_list() {
  // live_drafts skips the keychain when there are no drafts; this call makes a keychain failure an
  // error in that case too.
  TRY(key_.load_or_create());
  std::vector<DraftBody> drafts = TRY(live_drafts());
  schedule_pending_drafts_refresh();
  const std::string scope = TRY(current_draft_scope(account_));

  std::ranges::stable_sort(drafts, {}, &DraftBody::created_at_ms);
  Json rows = Json::array();
  for (const DraftBody& draft : drafts) {
    if (draft.binding.account_key != scope) continue;
    rows.push_back(describe(draft)
                       .set("createdAtMs", draft.created_at_ms)
                       .set("expiresAtMs", draft.expires_at_ms()));
  }
  return rows;
}

Result<Json> PendingDrafts::psychology_pending_open(const std::string& id) {
  const DraftBody draft = TRY(open_draft_in_scope(id));
  return describe(draft)
      .set("expiresAtMs", draft.expires_at_ms())
      .set("putSessionBody", session_body_from_draft(draft));
}

Result<DraftBody> PendingDrafts::open_draft_in_scope(const std::string& id) {
  if (!is_valid_id(id)) return fail(kBadId);
  const SealingKey key = TRY(key_.load_or_create());
  const auto store = store_.lock();
  DraftBody draft = TRY(store->read(key, id).map_error(fault_code));
  // The ids inside must match the name of the file, or a renamed or copied file would open as
  // another draft.
  if (!draft.has_id(id)) return fail(kDraftCorrupt);
  // Tested before the expiry, so a draft of another account is refused here and not deleted.
  if (TRY(current_draft_scope(account_)) != draft.binding.account_key ||
      !from_json<auth::Region>(draft.binding.region_id)) {
    return fail(kScopeMismatch);
  }
  if (!has_expired(draft)) return draft;
  (void)store->remove(id);
  return fail(kDraftExpired);
}

Result<> PendingDrafts::remove_decided(const DraftBody& draft) {
  const auto key = key_.load().value_or(std::nullopt);
  const auto store = store_.lock();
  if (key) {
    const auto current = store->read(*key, draft.draft_id);
    // The draft was sealed again with other segments since the decision read it, so the newer
    // transcript is kept and the call succeeds.
    if (current && current->segments != draft.segments) return {};
  }
  return store->remove(draft.draft_id);
}

Result<> PendingDrafts::purge_account_drafts(const std::string& account_key) {
  // Marked first, so that creation_time refuses this account from here on, even if the purge
  // itself then fails.
  deleted_accounts_.lock()->insert(account_key);
  const auto key = TRY(key_.load());
  if (!key) return {};
  const auto store = store_.lock();
  const auto ids = store->ids();
  if (!ids) return fail("psychology_draft_purge_failed");
  for (const std::string& id : *ids) {
    const auto draft = store->read(*key, id);
    if (draft && draft->binding.account_key == account_key) TRY(store->remove(id));
  }
  return {};
}

}  // namespace dorsk::psychology
