/*
 * Finds recordings in the spool root, tells what work they still hold, and clears out what is too
 * old or belongs to an account being purged. A folder with a readable manifest is a recording; one
 * without is an orphan, whose files expire by their modification time. Listing tolerates a missing
 * root and passes over folders that it cannot read a manifest from.
 */
#include "offline/spool_folders.h"

#include <sys/stat.h>

#include "dorsk/pipeline/journal.h"
#include "dorsk/pipeline/spool.h"

namespace dorsk::offline {
namespace {

/// Only the folders. A missing root has none.
IoResult<std::vector<Path>> list_dir_sorted(const Path& root) {
  auto entries = list_folder(root);
  if (!entries && entries.error() == std::errc::no_such_file_or_directory) return {};
  // Plain files lying in the root are dropped from the list.
  if (entries) std::erase_if(*entries, std::not_fn(is_folder));
  return entries;
}

bool is_expired_file(const Path& file, const Clock& clock) {
  struct stat status {};
  // A file that is missing or cannot be examined counts as not expired, so it is left alone.
  if (::stat(file.c_str(), &status) != 0) return false;
  // Seconds become milliseconds. Times before 1970 are raised to 0 first, as the unsigned cast
  // would turn them into huge future times.
  return is_expired(static_cast<std::uint64_t>(std::max<time_t>(status.st_mtime, 0)) * 1000, clock);
}

std::size_t expire_orphan(const Path& dir, const Clock& clock) {
  // A recording that is just being created has no manifest either, until its lock is released.
  const auto lock = pipeline::lock_manifests(dir);
  // The manifest is looked for under the lock, so one that was just written is seen here.
  if (!lock || pipeline::load_recording_manifest(dir)) return 0;

  std::size_t removed = 0;
  for (const Path& chunk : pipeline::list_spool_files(dir)) {
    // Only chunks that were really removed are counted.
    if (is_expired_file(chunk, clock) && remove_file(chunk)) ++removed;
  }
  // The manifest may be unreadable only for now, and a journal is the only copy of its text.
  const Path journal = pipeline::recovered_journal_path(dir);
  if (is_expired_file(journal, clock)) (void)remove_file(journal);
  // A young chunk or a journal keeps the folder for a later pass.
  if (!has_work_left(dir)) (void)remove_tree(dir);
  return removed;
}

}  // namespace

bool is_expired(std::uint64_t unix_millis, const Clock& clock) {
  const Duration now = clock.wall_now().time_since_epoch();
  // Exactly 14 days is still kept; one millisecond more is expired.
  return saturating_sub(now, duration_from_millis(unix_millis)) > 14 * 24h;
}

std::vector<SpooledRecording> list_recordings(const Path& root) {
  std::vector<SpooledRecording> recordings;
  for (const Path& dir : list_dir_sorted(root).value_or(std::vector<Path>())) {
    if (auto manifest = pipeline::load_recording_manifest(dir)) {
      recordings.push_back({dir, std::move(*manifest)});
    }
  }
  return recordings;
}

bool has_work_left(const Path& dir) {
  return !pipeline::list_spool_files(dir).empty() || pipeline::recovered_journal_exists(dir);
}

bool spool_is_empty(const Path& dir) {
  const auto manifest = pipeline::load_recording_manifest(dir);
  // Without a readable manifest only chunks and a journal count.
  return !has_work_left(dir) && (!manifest || manifest->audio_gaps == 0);
}

std::size_t count_pending_chunks(const Path& root, std::string_view account_key) {
  std::size_t count = 0;
  for (const auto& [dir, manifest] : list_recordings(root)) {
    if (manifest.account_key == account_key) count += pipeline::list_spool_files(dir).size();
  }
  return count;
}

std::size_t expire_orphans(const Path& root, const Clock& clock) {
  std::size_t removed = 0;
  for (const Path& dir : list_dir_sorted(root).value_or(std::vector<Path>())) {
    // Nothing says that what a link leads to is ours.
    std::error_code ignored;
    if (!is_symlink(dir, ignored)) removed += expire_orphan(dir, clock);
  }
  return removed;
}

bool purge_account_recordings(const Path& root, std::string_view account_key) {
  // A missing root lists as empty and counts as purged; one that cannot be read does not.
  bool purged = list_dir_sorted(root).has_value();
  for (const auto& [dir, manifest] : list_recordings(root)) {
    // A failed removal does not stop the loop, so the account's other recordings still go.
    if (manifest.account_key == account_key && !remove_tree(dir)) purged = false;
  }
  return purged;
}

}  // namespace dorsk::offline
