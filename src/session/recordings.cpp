/*
 * Tracks each recording of this run from its start until its session has ended, its pipelines have
 * finished and its note is saved or no longer awaited. The entries also share one lock on a file
 * beside the spool, by which other processes can tell that it is in use; it is held as long as an
 * entry refers to it. An unknown id answers false to every question and is ignored by the marks.
 */
#include "session/recordings.h"

#include <algorithm>

#include "dorsk/base/lock_file.h"

namespace dorsk::session {

pipeline::RecordingManifest Recordings::begin_live_recording(std::string account_key) {
  // Clamped because a negative time, cast to unsigned, would become an enormous one: -1 would give
  // 18446744073709551615.
  const auto now = static_cast<std::uint64_t>(std::max<std::int64_t>(clock_->unix_millis(), 0));
  const std::string id = fmt::format("rec-{}", now);
  const auto entries = entries_.lock();
  entries->push_back({.id = id, .claim = claim_spool(*entries)});
  return {.recording_id = id, .account_key = std::move(account_key), .started_at_ms = now};
}

void Recordings::close_live_recording(const std::string& id) {
  update(id, [now = clock_->now()](RecordingEntry& entry) { entry.ended_at = now; });
}

void Recordings::mark_recording_finished(const std::string& id) {
  update(id, [](RecordingEntry& entry) { entry.finished = true; });
}

void Recordings::mark_recording_noted(const std::string& id) {
  update(id, [](RecordingEntry& entry) { entry.noted = true; });
}

bool Recordings::is_recording_open(const std::string& id) const {
  const auto entry = find(id);
  return entry && !entry->ended_at;
}

bool Recordings::is_recording_live(const std::string& id) const {
  const auto entry = find(id);
  return entry && !entry->finished;
}

bool Recordings::is_recording_held(const std::string& id) const {
  const auto entry = find(id);
  return entry && is_held(*entry);
}

bool Recordings::is_spool_in_use_elsewhere() const { return !claim_spool(*entries_.lock()); }

void Recordings::prune() {
  // An entry that is finished but still held stays, and with it the claim on the spool.
  std::erase_if(*entries_.lock(),
                [this](const RecordingEntry& entry) { return entry.finished && !is_held(entry); });
}

void Recordings::update(const std::string& id, const std::function<void(RecordingEntry&)>& change) {
  const auto entries = entries_.lock_ignoring_poison();
  for (RecordingEntry& entry : *entries) {
    if (entry.id == id) change(entry);
  }
}

std::optional<Recordings::RecordingEntry> Recordings::find(const std::string& id) const {
  const auto entries = entries_.lock();
  const auto found = std::ranges::find(*entries, id, &RecordingEntry::id);
  if (found == entries->end()) return std::nullopt;
  return *found;
}

std::shared_ptr<const File> Recordings::claim_spool(
    const std::vector<RecordingEntry>& entries) const {
  // Our own claim is reused first, so that a lock this process already holds is not taken for
  // another's. Null means the lock could not be had; the next recording tries again.
  for (const RecordingEntry& entry : entries) {
    if (entry.claim) return entry.claim;
  }
  auto claim = try_lock_file(Path(spool_root_) += ".lock");
  return claim ? std::make_shared<File>(std::move(*claim)) : nullptr;
}

bool Recordings::is_held(const RecordingEntry& entry) const {
  // Ended at 100 s without a note, a recording is held at 219 s but no longer at 220 s.
  return entry.ended_at && !entry.noted && clock_->now() - *entry.ended_at < kHoldPeriod;
}

}  // namespace dorsk::session
