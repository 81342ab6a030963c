/*
 * Ties a recording's manifest to its note and hands its gap count over; both changes go through
 * update_recording_manifest, whose callback edits the stored manifest.
 */
#include "offline/recording_link.h"

#include "offline/log.h"

namespace dorsk::offline {

using pipeline::RecordingManifest;

Result<> attach_note_to_recording(const Path& dir, const RecordingManifest& expected,
                                  const std::string& note_id) {
  auto attached =
      update_recording_manifest(expected, dir, [&](RecordingManifest& stored) -> Result<> {
        // A repeated link to the same note passes, so a caller may try again with its old
        // manifest.
        if (stored.note_id != expected.note_id && stored.note_id != note_id) {
          return fail("recording note changed");
        }
        stored.note_id = note_id;
        return {};
      });
  if (!attached) kLog.error("dorsk: cannot attach note to recording");
  return attached;
}

void transfer_gaps_to_note(const Path& dir, const GapWriter& writer) {
  const auto manifest = pipeline::load_recording_manifest(dir);
  if (!manifest || !manifest->note_id || manifest->audio_gaps == 0) return;
  if (!writer(*manifest)) return kLog.error("dorsk: cannot transfer audio gaps");

  const auto lowered = update_recording_manifest(*manifest, dir, [&](RecordingManifest& stored) {
    // Subtracts only what the writer was given: 3 handed over while 5 are stored leaves 2.
    stored.audio_gaps -= std::min(stored.audio_gaps, manifest->audio_gaps);
    return Result<>();
  });
  if (!lowered) kLog.error("dorsk: cannot acknowledge audio gap transfer");
}

}  // namespace dorsk::offline
