/*
 * Moves the data folder and the web view's profile from the old identifier to the current one,
 * while a lock file makes processes take turns. The data goes first and carries a marker that says
 * whether the profile is still pending. The profile step reads that marker in the folder now in
 * use, so a move that failed is tried again at the next start. Errors end up in the outcome of
 * their step, and the caller always gets a folder to use.
 */
#include "shell/identity_migration.h"

#include "dorsk/base/json.h"
#include "dorsk/base/log.h"
#include "dorsk/platform/directories.h"

namespace dorsk::shell {
namespace {

namespace fs = std::filesystem;
using Outcome = MigrationResult::Outcome;
using Step = MigrationResult::Step;

constexpr const char* kOldIdentifier = "com.dorsk.desktop";
constexpr const char* kMarker = "identifier-migration.json";

enum class DirState { Missing, Empty, NonEmpty };

/// Symbolic links are not followed.
IoResult<fs::file_type> type_of(const Path& path) {
  std::error_code error;
  const fs::file_type type = fs::symlink_status(path, error).type();
  // A missing path may set the error as well, but here it is an answer and not a failure.
  if (error && type != fs::file_type::not_found) return fail(error);
  return type;
}

auto because(std::string what) {
  return [what = std::move(what)](std::error_code error) { return what + ": " + error.message(); };
}

Result<DirState> probe_dir(const Path& path) {
  const fs::file_type type = TRY(type_of(path).map_error(because("cannot read " + path.string())));
  if (type == fs::file_type::not_found) return DirState::Missing;
  // A symbolic link is refused even when it leads to a folder: renaming it would move the link and
  // not the content.
  if (type != fs::file_type::directory) return fail("{} is not a real directory", path.string());
  const auto entries = TRY(list_folder(path).map_error(because("cannot list " + path.string())));
  return entries.empty() ? DirState::Empty : DirState::NonEmpty;
}

/// Refuses a folder that has gained content meanwhile.
IoResult<> remove_empty_dir(const Path& path) {
  std::error_code error;
  fs::remove(path, error);
  if (error) return fail(error);
  return {};
}

/// `webview` is "pending" until the profile has been dealt with, then "done".
IoResult<> write_migration_marker(const Path& dir, std::string_view webview, Json at) {
  const Json marker =
      Json::object({{"at", std::move(at)}, {"from", kOldIdentifier}, {"webview", webview}});
  return write_file_atomically(dir / kMarker, marker.dump());
}

/// Null when there is none.
Result<Json> read_migration_marker(const Path& path) {
  const fs::file_type type = TRY(type_of(path).map_error(io_error_text));
  if (type == fs::file_type::not_found) return Json();
  if (type != fs::file_type::regular) return fail("not a regular file");
  const std::string text = TRY(read_file(path).map_error(io_error_text));
  Json marker = TRY(Json::parse(text));
  if (!marker.is_object()) return fail("not a JSON object");
  return marker;
}

/// The marker is written first and travels with the folder.
Result<> move_data_dir(const Path& from, const Path& to, DirState target, std::int64_t now) {
  // Were the marker written after the rename, a crash between the two would leave a moved folder
  // with no sign that its profile is still to come. If the rename fails, the marker waits in the
  // old folder and the next attempt overwrites it.
  TRY(write_migration_marker(from, "pending", now)
          .map_error(because("cannot write the migration marker")));
  if (target == DirState::Empty) {
    TRY(remove_empty_dir(to).map_error(because("cannot remove the empty new data dir")));
  }
  return rename_path(from, to).map_error(because("cannot rename the data dir"));
}

Result<Step> migrate_data(const Path& from, const Path& to, std::int64_t now) {
  // The usual case at later starts. It counts as Nothing, not as a failure, so the profile still
  // gets its turn.
  if (TRY(probe_dir(from)) == DirState::Missing) return Step();
  const DirState target = TRY(probe_dir(to));
  if (target == DirState::NonEmpty) return Step{Outcome::KeptBoth, from};
  const Result<> moved = move_data_dir(from, to, target, now);
  if (moved) return Step{Outcome::Moved};
  // Without the lock, another process may have been quicker.
  if (probe_dir(from) == DirState::Missing && probe_dir(to) == DirState::NonEmpty) return Step();
  return fail(moved.error());
}

// Frees the profile's new place. A folder with content is renamed, at time 7 to one ending in
// `.replaced-7`; if that name is taken the step fails, so that neither profile is overwritten.
Result<> make_room_for_profile(const Path& path, std::int64_t now) {
  const DirState state = TRY(probe_dir(path));
  if (state == DirState::Missing) return {};
  if (state == DirState::Empty) {
    return remove_empty_dir(path).map_error(because("cannot remove the empty new profile"));
  }
  const Path aside = fmt::format("{}.replaced-{}", path.string(), now);
  if (type_of(aside) != fs::file_type::not_found) return fail("{} already exists", aside.string());
  return rename_path(path, aside).map_error(because("cannot set the new profile aside"));
}

Result<Step> migrate_profile(const Path& data_dir, const Path& to, std::int64_t now) {
  const Path marker_path = data_dir / kMarker;
  const auto marker = read_migration_marker(marker_path);
  if (!marker) {
    return fail("the migration marker is unreadable: {}: {}", marker_path.string(), marker.error());
  }
  // A missing marker reads as null and ends here too, as does any value other than exactly
  // "pending".
  if ((*marker)["webview"] != "pending") return Step();

  const Path from = to.parent_path() / kOldIdentifier;
  // Without an old profile the marker still becomes "done", so later starts do not look for one
  // again.
  const bool exists = TRY(probe_dir(from)) != DirState::Missing;
  if (exists) {
    TRY(make_room_for_profile(to, now));
    TRY(rename_path(from, to).map_error(because("cannot rename the profile")));
  }
  // Keeps the time of the first attempt: tries at 7 and then 8 leave 7. A value that is not an
  // unsigned number, such as -5, gives way to the present time. A failed write is ignored, since
  // the profile has already been dealt with.
  const Json& first_attempt = (*marker)["at"];
  (void)write_migration_marker(data_dir, "done",
                               first_attempt.as_u64() ? first_attempt : Json(now));
  return Step{exists ? Outcome::Moved : Outcome::Nothing};
}

Step settled(Result<Step> step) { return step ? *step : Step{Outcome::Failed, step.error()}; }

// The caller must keep the returned file until both steps are done, since the lock goes with it.
IoResult<File> take_turn(const Path& root) {
  TRY(create_folder(root));
  const Path path = root / fmt::format("{}.migration-lock", platform::kBundleIdentifier);
  File lock = TRY(File::open(path, File::Mode::Append));
  TRY(lock.lock());
  return lock;
}

}  // namespace

Path web_profile_dir(const Path& root) { return root / "WebKit" / platform::kBundleIdentifier; }

MigrationResult migrate_identity(const Path& root, std::int64_t now_seconds) {
  const IoResult<File> turn = take_turn(root);
  if (!turn) {
    print_diagnostic("identity migration: no lock, migrating without it: {}",
                     turn.error().message());
  }
  const Path old_dir = root / kOldIdentifier;
  MigrationResult result{.data_dir = root / platform::kBundleIdentifier};
  result.data = settled(migrate_data(old_dir, result.data_dir, now_seconds));
  // After a failure the data is still in the old folder, so that one stays in use and the profile
  // is left alone. With two full folders the new one is used, again without touching the profile.
  if (result.data.outcome == Outcome::Failed) {
    result.data_dir = old_dir;
  } else if (result.data.outcome != Outcome::KeptBoth) {
    result.profile = settled(migrate_profile(result.data_dir, web_profile_dir(root), now_seconds));
  }
  return result;
}

}  // namespace dorsk::shell
