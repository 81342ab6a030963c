#pragma once

#include <atomic>

#include "auth/account.h"
#include "dorsk/base/guarded.h"
#include "frontend/event_bus.h"
#include "updater/feed.h"

namespace dorsk::updater {

/// The steps of a self-update, each driven by the front end. The user is given a short message;
/// the cause of a failure goes to the log. Safe to call from any thread.
class UpdateState {
 public:
  UpdateState(const Deployment& deployment, net::HttpClient http, EventBus events,
              const auth::Account& account);

  /// `{version, mandatory}`, or null when there is nothing newer.
  Result<Json> update_check(const std::stop_token& stop);
  /// Fetches and verifies what the last check found, and gives its version.
  Result<std::string> update_download(const std::stop_token& stop);
  /// Replaces the executable. The caller restarts the program.
  Result<> update_install(const std::string& version);
  Result<> update_install_on_exit(const std::string& version);

  /// Does what `update_install_on_exit` asked for, if anything; true when a restart is to follow.
  bool install_at_exit();

 private:
  struct Download {
    std::string version;
    std::string executable;
  };

  Result<std::shared_ptr<const Download>> downloaded(const std::string& version) const;
  Result<> install(const Download& download) const;

  const Deployment& deployment_;
  net::HttpClient http_;
  EventBus events_;
  const auth::Account& account_;
  /// Read at the start: once the file has been replaced, the system no longer tells it.
  IoResult<Path> executable_path_;

  static constexpr PoisonText kPoison{"poisoned lock: another task failed inside"};
  Guarded<std::optional<Release>> pending_{kPoison};
  Guarded<std::shared_ptr<const Download>> downloaded_{kPoison};
  std::atomic<bool> install_on_exit_ = false;
};

}  // namespace dorsk::updater
