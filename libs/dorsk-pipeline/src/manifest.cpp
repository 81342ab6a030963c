/*
 * Keeps a recording's manifest as a JSON file in the recording's folder. Loading gives nothing for
 * an incomplete file, and reading also refuses one whose identity is not the expected one. An
 * update holds a lock while it reads, changes and writes back, so that two updates at once do not
 * undo each other. The write replaces the file atomically, and a reader does not meet half a
 * manifest.
 */
#include "dorsk/pipeline/manifest.h"

#include "dorsk/base/log.h"
#include "dorsk/base/settings_file.h"
#include "dorsk/base/text.h"

namespace dorsk::pipeline {
namespace {

constexpr const char* kManifestName = "recording.json";

// The identity of a recording. The note, the start time and the gap count are left out, so they
// may differ between two manifests of the same recording.
bool same_recording(const RecordingManifest& a, const RecordingManifest& b) {
  return a.recording_id == b.recording_id && a.account_key == b.account_key &&
         a.call_id == b.call_id;
}

std::string serialise(const RecordingManifest& manifest) {
  Json json = Json::object({{"account_key", manifest.account_key},
                            {"audio_gaps", manifest.audio_gaps},
                            {"note_id", manifest.note_id},
                            {"recording_id", manifest.recording_id},
                            {"started_at_ms", manifest.started_at_ms}});
  // Left out rather than written as null, because the loader rejects a manifest that has the key
  // without a usable value.
  if (manifest.call_id) json.set("call_id", manifest.call_id);
  return json.sorted().dump();
}

}  // namespace

Result<File> lock_manifests(const Path& dir) {
  // The lock is on the parent folder, as the recording's own may not exist yet. It therefore
  // serves all recordings side by side there, and lasts as long as the caller keeps the returned
  // file.
  const Path root = dir.parent_path();
  TRY(create_folder(root).map_error(io_error_text));
  File folder = TRY(File::open(root, File::Mode::Read).map_error(io_error_text));
  TRY(folder.lock().map_error(io_error_text));
  return folder;
}

std::optional<RecordingManifest> load_recording_manifest(const Path& dir) {
  // A file that is missing or cannot be read becomes an empty value, which then fails the check
  // for the required fields.
  const Json json = read_json_setting<Json>(dir / kManifestName).value_or(Json());
  const auto recording_id = json["recording_id"].as_string();
  const auto account_key = json["account_key"].as_string();
  const auto started_at_ms = json["started_at_ms"].as_u64();
  const auto call_id = json["call_id"].as_string();
  if (!recording_id || !account_key || !started_at_ms) return std::nullopt;
  if (json.find("call_id") && is_blank(call_id.value_or(""))) return std::nullopt;
  return RecordingManifest{
      .recording_id = std::string(*recording_id),
      .account_key = std::string(*account_key),
      .call_id = std::optional<std::string>(call_id),
      .note_id = std::optional<std::string>(json["note_id"].as_string()),
      .started_at_ms = *started_at_ms,
      .audio_gaps = static_cast<std::uint32_t>(json["audio_gaps"].as_u64().value_or(0))};
}

Result<RecordingManifest> read_recording_manifest(const RecordingManifest& expected,
                                                  const Path& dir) {
  auto stored = load_recording_manifest(dir);
  if (!stored) return fail("cannot read recording manifest");
  if (!same_recording(*stored, expected)) return fail("recording or owner changed");
  return std::move(*stored);
}

Result<> write_recording_manifest(const RecordingManifest& manifest, const Path& dir) {
  return write_file_atomically(dir / kManifestName, serialise(manifest)).map_error(io_error_text);
}

Result<> update_recording_manifest(const RecordingManifest& expected, const Path& dir,
                                   const std::function<Result<>(RecordingManifest&)>& change) {
  const File lock = TRY(lock_manifests(dir));
  RecordingManifest manifest = TRY(read_recording_manifest(expected, dir));
  TRY(change(manifest));
  // The change may touch the note or the gaps but not the identity. A violation is caught before
  // the write, so the file on disk stays as it was.
  if (!same_recording(manifest, expected)) return fail("recording identity changed");
  return write_recording_manifest(manifest, dir);
}

void add_audio_gaps(const RecordingManifest& expected, const Path& dir, std::uint32_t count) {
  const auto added = update_recording_manifest(expected, dir, [&](RecordingManifest& manifest) {
    // The count stops at its maximum instead of wrapping round: with room for 1, adding 5 adds 1.
    const std::uint32_t room = std::numeric_limits<std::uint32_t>::max() - manifest.audio_gaps;
    manifest.audio_gaps += std::min(count, room);
    return Result<>();
  });
  if (!added) print_diagnostic("dorsk: cannot update audio gap manifest");
}

}  // namespace dorsk::pipeline
