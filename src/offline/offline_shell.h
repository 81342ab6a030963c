#pragma once

#include "dorsk/base/thread.h"
#include "offline/catch_up.h"

namespace dorsk::offline {

/// Looks after the spool: transcribes what waits there for the signed-in account, brings text and
/// gaps into the notes, and removes what is finished or too old. It reports with `live://network`.
class OfflineShell {
 public:
  static constexpr Duration kPassInterval = 15s;

  struct Environment {
    const auth::Account& account;
    notes::SyncShell& shell;
    session::Recordings& recordings;
    RecordingNotes& notes;
    BatchEngineBuilder build_engine;
    std::shared_ptr<const Clock> clock;
    EventBus events;
  };

  explicit OfflineShell(Environment environment) : env_(std::move(environment)) {}

  /// Runs a pass at once and another after each interval, until the shell is destroyed.
  void start();

  /// One at a time.
  void run_pass(const std::stop_token& stop) const;

 private:
  struct Totals;

  std::optional<std::string> signed_in_account_key() const;
  void expire_recordings(Totals& totals) const;
  void catch_up(std::string_view account_key, Totals& totals, const std::stop_token& stop) const;
  void settle(const Path& dir, const std::string& recording_id) const;
  void report(const Totals& totals, const std::optional<std::string>& account_key) const;

  const Environment env_;
  Thread worker_;
};

}  // namespace dorsk::offline
