#pragma once

#include <functional>
#include <optional>

#include "dorsk/base/file.h"

// A recording's folder under the spool root holds `recording.json`, its waiting chunks (spool.h)
// and the journal of what was recovered from them (journal.h). Safe to call from any thread.

namespace dorsk::pipeline {

struct RecordingManifest {
  std::string recording_id;  ///< Also the name of its folder.
  std::string account_key;
  std::optional<std::string> call_id;
  std::optional<std::string> note_id;
  std::uint64_t started_at_ms = 0;
  std::uint32_t audio_gaps = 0;  ///< Chunks of speech that were lost.

  bool operator==(const RecordingManifest&) const = default;
};

/// Waits for the lock that every change of a manifest beside `dir` is made under. It is held until
/// the file is closed.
Result<File> lock_manifests(const Path& dir);

/// None when it is missing or damaged.
std::optional<RecordingManifest> load_recording_manifest(const Path& dir);

/// The stored manifest, provided it is of the same recording, account and call as `expected`.
Result<RecordingManifest> read_recording_manifest(const RecordingManifest& expected,
                                                  const Path& dir);

Result<> write_recording_manifest(const RecordingManifest& manifest, const Path& dir);

/// Reads, changes and writes the manifest under the lock. If `change` fails, nothing is written.
Result<> update_recording_manifest(const RecordingManifest& expected, const Path& dir,
                                   const std::function<Result<>(RecordingManifest&)>& change);

/// The count saturates. A failure is only printed.
void add_audio_gaps(const RecordingManifest& expected, const Path& dir, std::uint32_t count);

}  // namespace dorsk::pipeline
