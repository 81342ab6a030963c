/*
 * Syncs the open library with the server, exchanges it when the account changes, and deletes
 * single notes on both sides. Requests go to two workers, one for passes and one for switches,
 * while a third thread asks for a pass each minute if work is left. A switch that exchanges the
 * library resets the status and requests a pass of its own. The front end follows through events
 * for the status and for the account.
 */
#include "sync/library_sync.h"

#include "dorsk/base/lock_file.h"
#include "dorsk/base/log.h"
#include "dorsk/library/sync_state.h"
#include "sync/sync_pass.h"

namespace dorsk::sync {
namespace {

using State = SyncStatus::State;

constexpr Log kLog{"app_lib::sync"};
constexpr Duration kRetryInterval = 60s;

State state_after(const SyncResult<>& pass) {
  if (pass) return State::Idle;
  if (pass.error().kind == SyncError::Kind::Offline) return State::Offline;
  return pass.error().kind == SyncError::Kind::Auth ? State::Auth : State::Error;
}

/// Fails with the text for the user.
Result<> delete_on_server(auth::Account& account, const notes::LibraryOwner& owner,
                          std::string_view id) {
  const SyncResult<RemoteDeleteOutcome> outcome =
      owner ? SyncClient(account, *owner).delete_remote_note(id) : fail(SyncError::Kind::Auth);
  if (outcome && *outcome == RemoteDeleteOutcome::Deleted) return {};
  if (outcome) return fail("Удалять может только владелец компании");
  if (outcome.error().kind == SyncError::Kind::Offline) {
    return fail("Нужна сеть: заметка хранится на сервере, удалить её можно только онлайн");
  }
  if (outcome.error().kind == SyncError::Kind::Auth) {
    return fail("Войдите в аккаунт, чтобы удалить заметку с сервера");
  }
  return fail("Не удалось удалить заметку на сервере");
}

}  // namespace

LibrarySync::LibrarySync(notes::SyncShell& shell, notes::EmbeddingBackfill& backfill,
                         std::shared_ptr<auth::Account> account, std::shared_ptr<const Clock> clock,
                         EventBus events)
    : shell_(shell),
      backfill_(backfill),
      account_(std::move(account)),
      clock_(std::move(clock)),
      events_(std::move(events)),
      turn_file_(shell.data_dir() / "sync.lock") {}

void LibrarySync::start(std::function<void()> on_switched) {
  // Set before the workers start, because a switch calls it.
  on_switched_ = std::move(on_switched);
  shell_.current_owner().on_change([this] { switches_.request(); });
  passes_.start("library-sync", [this](const std::stop_token& stop) {
    // When the wait ends without the lock, as on a stop, the pass is dropped.
    if (const auto turn = wait_for_lock_file(turn_file_, stop)) run_pass(Round(round_lock_));
  });
  switches_.start("library-switch", [this](const std::stop_token&) { switch_account_library(); });
  loop_ = Thread("library-retry", [this](const std::stop_token& stop) { library_sync_loop(stop); });
  account_->sessions().on_session_change([this] { switches_.request(); });
  request_pass();
}

void LibrarySync::stop() {
  // The retry loop goes first, since it feeds the worker that is stopped next.
  loop_ = Thread();
  passes_.stop();
  switches_.stop();
}

SyncStatus LibrarySync::sync_now() {
  // Both locks are only tried, so a round elsewhere is not waited for. The status returned may
  // then be that of the pass still in progress.
  const auto turn = try_lock_file(turn_file_);
  const Round round(round_lock_, std::try_to_lock);
  if (turn && round) {
    run_pass(round);
  } else {
    request_pass();
  }
  return status();
}

// The unused parameter makes the caller show that it holds the round lock.
void LibrarySync::run_pass(const Round&) {
  const auto identity = shell_.current_owner().read().value_or(std::nullopt);
  if (!identity) return;
  const SyncStatus before = status();
  // The account may have changed before its library was opened. A pass now would pair one
  // account's notes with the identity of another.
  if (!shell_.is_open_for(identity)) {
    return publish({State::Auth, before.last_synced_ms, rejected_note_count()});
  }

  publish({State::Syncing, before.last_synced_ms, before.rejected});
  // A panic becomes an ordinary failure. Otherwise the status would stay at Syncing, and
  // `has_work_left` would hold back the minute's retry.
  const auto ran =
      catch_panic([&] { return sync_notes(shell_.library(), SyncClient(*account_, *identity)); });
  const SyncResult<> pass = ran ? *ran : fail(SyncError(SyncError::Kind::Failed, ran.error()));
  const State state = state_after(pass);
  if (state == State::Error) kLog.warn("dorsk: note sync failed: {}", pass.error().detail);
  backfill_.request();
  publish({state, pass ? clock_->unix_millis() : before.last_synced_ms, rejected_note_count()});
}

void LibrarySync::library_sync_loop(const std::stop_token& stop) {
  while (clock_->sleep_for(kRetryInterval, stop)) {
    if (has_work_left()) request_pass();
  }
}

bool LibrarySync::has_work_left() const {
  const State state = status().state;
  if (state == State::Syncing) return false;
  // After Offline or Error a pass is due even without changed notes. After Idle or Auth only
  // changed notes call for one, and a failed look at them counts as none.
  return state == State::Offline || state == State::Error ||
         has_dirty_notes(*shell_.library().lock_ignoring_poison()).value_or(false);
}

void LibrarySync::switch_account_library() {
  // The front end must drop the previous account's notes at once, not when a pass has ended.
  const bool announced = !shell_.is_open_for(shell_.current_owner().get());
  if (announced) emit_account_switched();

  const Round round(round_lock_);
  const notes::LibraryOwner owner = shell_.current_owner().get();
  // The owner may have changed during the wait for the lock, after the first look found nothing to
  // announce.
  if (!announced && !shell_.is_open_for(owner)) emit_account_switched();
  const auto ran = catch_panic([&] { return shell_.switch_library(owner); });
  const Result<bool> switched = ran ? *ran : fail(ran.error());
  if (!switched) return kLog.error("library switch failed: {}", switched.error());
  if (!*switched) return;

  on_switched_();
  // The state and the time of the last sync belonged to the previous account, so both start
  // afresh; only the count is read from the new library.
  publish({.rejected = rejected_note_count()});
  // The earlier event made the front end drop the old notes; this one comes when the new library
  // can be read.
  emit_account_switched();
  backfill_.request();
  request_pass();
}

Result<bool> LibrarySync::delete_library_note(std::string_view id, const std::stop_token& stop) {
  const auto turn = wait_for_lock_file(turn_file_, stop);
  if (!turn) return fail("cancelled");
  const Round round(round_lock_);
  auto own = shell_.lock_own_library();
  if (!own) return fail(notes::kAccountChanged);
  const notes::LibraryOwner owner = own->open->owner;
  const bool known =
      TRY(known_to_server(*own->store, id).map_error(library::library_error_message));
  // Frees the shell's lock before the network call, which may take long. The round lock still
  // keeps the library from being exchanged.
  own.reset();

  // A note that the server does not know needs neither network nor account.
  if (known) TRY(delete_on_server(*account_, owner, id));
  return shell_.library().lock()->delete_meeting(id).map_error(library::library_error_message);
}

bool LibrarySync::forget_deleted_account(const std::string& account_key) {
  shell_.mark_account_deleted(account_key);
  // Called directly and not requested, because the switch must have ended before the library's
  // files are removed.
  switch_account_library();
  return shell_.remove_account_library(account_key);
}

void LibrarySync::publish(const SyncStatus& status) {
  *status_.lock_ignoring_poison() = status;
  // Sent after the status is stored, so a listener that asks for it gets this one or a newer one.
  events_.emit_to_frontend("library://sync", status);
}

std::int64_t LibrarySync::rejected_note_count() const {
  return rejected_count(*shell_.library().lock_ignoring_poison()).value_or(0);
}

void LibrarySync::emit_account_switched() {
  events_.emit_to_frontend("library://account", ++switch_counter_);
}

}  // namespace dorsk::sync
