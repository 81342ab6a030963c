/*
 * Turns the result of a migration into log warnings and a notice for the front end, both of which
 * pass over the outcomes Moved and Nothing.
 */
#include "shell/migration_report.h"

#include "dorsk/base/log.h"

namespace dorsk::shell {

using Outcome = MigrationResult::Outcome;

void log_migration(const MigrationResult& result) {
  // Here `detail` is the path of the old folder, whereas after a failure it is the error's text.
  if (result.data.outcome == Outcome::KeptBoth) {
    kAppLog.warn("identity migration: both data dirs have content, old one left untouched at {}",
                 result.data.detail);
  }
  if (result.data.outcome == Outcome::Failed) {
    kAppLog.warn("identity migration: data not moved, using {}: {}", result.data_dir.string(),
                 result.data.detail);
  }
  if (result.profile.outcome == Outcome::Failed) {
    kAppLog.warn("identity migration: WebView profile not moved: {}", result.profile.detail);
  }
}

Json identity_migration_notice(const MigrationResult& result) {
  const bool data_failed = result.data.outcome == Outcome::Failed;
  const bool kept_both = result.data.outcome == Outcome::KeptBoth;
  const bool profile_failed = result.profile.outcome == Outcome::Failed;
  // One problem is enough for a notice, which then has all three fields: a failed profile alone
  // gives false, null and true.
  if (!data_failed && !kept_both && !profile_failed) return nullptr;
  return Json::object({{"data_failed", data_failed},
                       {"kept_both_path", kept_both ? Json(result.data.detail) : Json()},
                       {"profile_failed", profile_failed}});
}

}  // namespace dorsk::shell
