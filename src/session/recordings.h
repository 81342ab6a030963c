#pragma once

#include "dorsk/base/clock.h"
#include "dorsk/base/guarded.h"
#include "dorsk/pipeline/manifest.h"

namespace dorsk::session {

/// How far this run's recordings in the spool are from being left to the offline shell. Safe to
/// call from any thread.
class Recordings {
 public:
  /// For this long after its session, a recording waits for the session's note to be saved.
  static constexpr Duration kHoldPeriod = 120s;

  Recordings(Path spool_root, std::shared_ptr<const Clock> clock)
      : spool_root_(std::move(spool_root)), clock_(std::move(clock)) {}

  const Path& spool_root() const { return spool_root_; }

  // A recording's life, in order. The last two may come the other way round.
  pipeline::RecordingManifest begin_live_recording(std::string account_key);
  void close_live_recording(const std::string& id);
  /// Its pipelines have ended.
  void mark_recording_finished(const std::string& id);
  /// Its note is saved and its journal settled.
  void mark_recording_noted(const std::string& id);

  /// Its session is running.
  bool is_recording_open(const std::string& id) const;
  /// More chunks may still be written to it.
  bool is_recording_live(const std::string& id) const;
  /// Its session has just ended, and its note may still come.
  bool is_recording_held(const std::string& id) const;

  /// Another process has a live or held recording, which looks from here like the remains of a
  /// crash.
  bool is_spool_in_use_elsewhere() const;

  /// Forgets the recordings that are neither live nor held.
  void prune();

 private:
  struct RecordingEntry {
    std::string id;
    std::optional<Instant> ended_at;
    bool finished = false;
    bool noted = false;
    std::shared_ptr<const File> claim;  ///< On the spool; one for all the entries.
  };

  void update(const std::string& id, const std::function<void(RecordingEntry&)>& change);
  std::optional<RecordingEntry> find(const std::string& id) const;
  bool is_held(const RecordingEntry& entry) const;
  std::shared_ptr<const File> claim_spool(const std::vector<RecordingEntry>& entries) const;

  Path spool_root_;
  std::shared_ptr<const Clock> clock_;
  Guarded<std::vector<RecordingEntry>> entries_{PoisonText{"Ошибка блокировки записи"}};
};

}  // namespace dorsk::session
