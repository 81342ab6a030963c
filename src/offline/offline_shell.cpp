/*
 * One worker thread makes pass after pass over the spool. A pass first merges recovered journals
 * and drops expired recordings, then catches up for the signed-in account, and at the end settles
 * gaps and removes finished folders. `Totals` collects what happened along the way, and `report`
 * turns it into at most one closing network state. The spool is listed again at each stage, since
 * the one before may have changed or removed recordings.
 */
#include "offline/offline_shell.h"

#include "dorsk/pipeline/spool.h"
#include "offline/log.h"
#include "session/events.h"

namespace dorsk::offline {

using session::NetworkState;

struct OfflineShell::Totals {
  bool notes_changed = false;
  bool speech_lost = false;
  bool announced = false;     ///< "catching_up" has been emitted.
  std::size_t remaining = 0;  ///< Chunks, in the recordings that were caught up.
  CatchUpOutcome outcome = CatchUpOutcome::Done;
};

void OfflineShell::start() {
  worker_ = Thread("offline-shell", [this](const std::stop_token& stop) {
    // The panic is caught inside the loop, so a pass that fails this way does not end the thread.
    do {
      (void)catch_panic([&] { run_pass(stop); });
    } while (env_.clock->sleep_for(kPassInterval, stop));
  });
}

void OfflineShell::run_pass(const std::stop_token& stop) const {
  if (env_.recordings.is_spool_in_use_elsewhere()) return;
  const Path& root = env_.recordings.spool_root();
  Totals totals;
  const auto recordings = list_recordings(root);
  for (const SpooledRecording& recording : recordings) {
    if (env_.shell.is_deleted_account(recording.manifest.account_key)) continue;
    // Comes before the expiry, which may delete the folder that holds the journal.
    totals.notes_changed |= env_.notes.merge_recovered_journal(recording.dir);
  }
  expire_recordings(totals);

  // With nothing in the spool, the keychain is left in peace.
  const auto account_key = recordings.empty() ? std::nullopt : signed_in_account_key();
  if (account_key) catch_up(*account_key, totals, stop);
  // A pass that is stopped neither settles nor reports; what is left in the spool waits for the
  // next start.
  if (stop.stop_requested()) return;

  for (const auto& [dir, manifest] : list_recordings(root)) settle(dir, manifest.recording_id);
  report(totals, account_key);
  if (totals.notes_changed) env_.shell.announce_change();
  env_.recordings.prune();
}

std::optional<std::string> OfflineShell::signed_in_account_key() const {
  const auto access = env_.account.current_account_access();
  if (access) return auth::account_key(access->identity);
  // Being signed out is an ordinary state, so it is not logged as an error.
  if (access.error().kind != CoreError::Kind::LoginRequired) {
    kLog.error("dorsk: cannot read audio session");
  }
  return std::nullopt;
}

void OfflineShell::expire_recordings(Totals& totals) const {
  const Path& root = env_.recordings.spool_root();
  totals.speech_lost |= expire_orphans(root, *env_.clock) > 0;
  for (const auto& [dir, manifest] : list_recordings(root)) {
    if (env_.recordings.is_recording_live(manifest.recording_id)) continue;
    if (env_.shell.is_deleted_account(manifest.account_key)) {
      (void)remove_tree(dir);  // A session that outlasted the deletion has written it anew.
    } else if (is_expired(manifest.started_at_ms, *env_.clock)) {
      // Counted before the folder goes. With 3 chunks waiting and 2 gaps in the manifest, the note
      // gets 5 gaps.
      const std::size_t chunks = pipeline::list_spool_files(dir).size();
      // If the folder stays, its gaps are not added yet, or the next pass would add them a second
      // time.
      if (!remove_tree(dir)) continue;
      totals.speech_lost = true;
      (void)env_.notes.add_note_gaps(manifest, chunks + manifest.audio_gaps);
    }
  }
}

void OfflineShell::catch_up(std::string_view account_key, Totals& totals,
                            const std::stop_token& stop) const {
  const Path& root = env_.recordings.spool_root();
  const std::size_t pending = count_pending_chunks(root, account_key);
  if (pending == 0) return;
  emit_network_state(env_.events, NetworkState::CatchingUp, pending);
  totals.announced = true;

  for (const SpooledRecording& recording : list_recordings(root)) {
    if (recording.manifest.account_key != account_key) continue;
    if (env_.recordings.is_recording_held(recording.manifest.recording_id)) continue;
    const CatchUp done = catch_up_chunks(recording, env_.build_engine, env_.notes, stop);
    totals.notes_changed |= done.transcribed > 0;
    totals.speech_lost |= done.gaps > 0;
    // Of 5 chunks, 3 remain if the network fails at the third. Recordings after this one are not
    // included.
    totals.remaining += pipeline::list_spool_files(recording.dir).size();
    totals.outcome = done.outcome;
    // A missing network or sign-in would stop the other recordings too, so they wait for the next
    // pass.
    if (done.outcome != CatchUpOutcome::Done) return;
  }
}

/// Moves a recording's gaps into its note, and removes it once nothing is left.
void OfflineShell::settle(const Path& dir, const std::string& recording_id) const {
  const bool in_use = env_.recordings.is_recording_live(recording_id) ||
                      env_.recordings.is_recording_held(recording_id) || has_work_left(dir);
  // Read only now: until it was seen to be unused, its session could still change it.
  const auto manifest = pipeline::load_recording_manifest(dir);
  if (!manifest) return;
  // Gaps need a note to go into. If none can be linked, the folder stays with its manifest, and a
  // later pass tries again.
  if (!in_use && manifest->audio_gaps > 0 && !manifest->note_id) {
    if (!env_.notes.link_offline_note({dir, *manifest})) return;
  }
  // Runs for a recording in use as well; just the linking and the removal wait until it is free.
  env_.notes.transfer_audio_gaps(dir);
  if (!in_use && spool_is_empty(dir)) (void)remove_tree(dir);
}

void OfflineShell::report(const Totals& totals,
                          const std::optional<std::string>& account_key) const {
  // Lost speech takes precedence over a failed connection, so a pass with both reports `Gap`.
  if (totals.speech_lost) {
    emit_network_state(env_.events, NetworkState::Gap, totals.remaining);
  } else if (totals.outcome == CatchUpOutcome::NetworkFailure ||
             totals.outcome == CatchUpOutcome::SignInNeeded) {
    emit_network_state(env_.events, NetworkState::Buffering, totals.remaining);
  } else if (totals.announced && totals.outcome == CatchUpOutcome::Done &&
             count_pending_chunks(env_.recordings.spool_root(), *account_key) == 0) {
    emit_network_state(env_.events, NetworkState::Online, 0);
  }
}

}  // namespace dorsk::offline
