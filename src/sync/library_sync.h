#pragma once

#include <atomic>
#include <mutex>

#include "dorsk/base/on_demand_worker.h"
#include "frontend/event_bus.h"
#include "notes/backfill.h"
#include "notes/sync_shell.h"
#include "sync/status.h"

namespace dorsk::sync {

/// Keeps the open library that of the signed-in account, and its notes in step with the server.
/// Safe to call from any thread.
///
/// A pass, a switch and a deletion each hold the round lock throughout, so none of them sees the
/// library exchanged or a note half deleted. It is taken before any lock of the shell. Before it,
/// a pass and a deletion take their turn among the processes that share the data folder: of two
/// pushes of one note, the older could otherwise arrive last.
class LibrarySync {
 public:
  LibrarySync(notes::SyncShell& shell, notes::EmbeddingBackfill& backfill,
              std::shared_ptr<auth::Account> account, std::shared_ptr<const Clock> clock,
              EventBus events);

  /// Call before any other thread uses the shell. Starts a first pass, a check every minute for
  /// work that is left, and the following of sign-ins and sign-outs. `on_switched` drops what else
  /// the previous account left in memory.
  void start(std::function<void()> on_switched);
  /// The exit, once the account has been shut down. Afterwards requests are ignored.
  void stop();

  SyncStatus status() const { return *status_.lock_ignoring_poison(); }

  /// Never waits. Requests made during a pass share one more.
  void request_pass() { passes_.request(); }
  /// Runs a pass and gives the status after it. While another round runs, it only requests one.
  SyncStatus sync_now();

  /// A note that the server may hold is deleted there first, and stays when that fails. False when
  /// there was no such note.
  Result<bool> delete_library_note(std::string_view id, const std::stop_token& stop);

  /// Call once the account is deleted on the server and signed out here. False when any of its
  /// library is left.
  bool forget_deleted_account(const std::string& account_key);

 private:
  using Round = std::unique_lock<std::mutex>;

  void run_pass(const Round& round);
  void switch_account_library();
  void library_sync_loop(const std::stop_token& stop);
  bool has_work_left() const;

  void publish(const SyncStatus& status);
  std::int64_t rejected_note_count() const;
  void emit_account_switched();

  notes::SyncShell& shell_;
  notes::EmbeddingBackfill& backfill_;
  std::shared_ptr<auth::Account> account_;
  std::shared_ptr<const Clock> clock_;
  EventBus events_;
  std::function<void()> on_switched_;

  const Path turn_file_;
  std::mutex round_lock_;
  Guarded<SyncStatus> status_;
  std::atomic<std::uint64_t> switch_counter_ = 0;

  OnDemandWorker passes_;
  OnDemandWorker switches_;
  Thread loop_;
};

}  // namespace dorsk::sync
