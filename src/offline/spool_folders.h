#pragma once

#include "dorsk/base/clock.h"
#include "dorsk/pipeline/manifest.h"

// The spool root holds one folder for each recording.

namespace dorsk::offline {

struct SpooledRecording {
  Path dir;
  pipeline::RecordingManifest manifest;
};

/// Nothing stays in the spool for longer than 14 days. A time in the future never expires.
bool is_expired(std::uint64_t unix_millis, const Clock& clock);

/// The folders that have a readable manifest, oldest first; none when the root cannot be read.
std::vector<SpooledRecording> list_recordings(const Path& root);

/// Whether chunks or a journal wait in the folder.
bool has_work_left(const Path& dir);
/// No work, and no gaps that its note has yet to hear of.
bool spool_is_empty(const Path& dir);

std::size_t count_pending_chunks(const Path& root, std::string_view account_key);

/// Removes the expired chunks of folders without a manifest, and then the folders. Gives the
/// number of chunks removed.
std::size_t expire_orphans(const Path& root, const Clock& clock);

/// False when any of the account's recordings may be left.
bool purge_account_recordings(const Path& root, std::string_view account_key);

}  // namespace dorsk::offline
