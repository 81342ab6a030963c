/*
 * Converts segments to journal entries and back, and merges entries into the note that the
 * manifest names or into an offline note.
 */
#include "offline/recovered_text.h"

namespace dorsk::offline {
namespace {

TranscriptSegment to_segment(const pipeline::RecoveredSegment& entry) {
  // Journal entries hold only finals, and a source name that cannot be parsed becomes File.
  return {.text = entry.text,
          .start = duration_from_millis(entry.start_ms),
          .end = duration_from_millis(entry.end_ms),
          .is_final = true,
          .source = parse_source_name(entry.source).value_or(SourceKind::File)};
}

}  // namespace

pipeline::RecoveredSegment to_journal_entry(std::string origin, const TranscriptSegment& segment) {
  return {.origin = std::move(origin),
          .start_ms = to_millis(segment.start),
          .end_ms = to_millis(segment.end),
          .source = std::string(source_name(segment.source)),
          .text = segment.text};
}

std::string note_id_of(const pipeline::RecordingManifest& manifest) {
  // Recording "rec-2" without a note gives "offline-rec-2", the same on each try.
  return manifest.note_id.value_or(fmt::format("offline-{}", manifest.recording_id));
}

library::LibraryResult<> ensure_offline_note(library::LibraryStore& store,
                                             const pipeline::RecordingManifest& manifest) {
  const std::string id = note_id_of(manifest);
  // A note named by the manifest is not looked up, so a deleted one is not created again here.
  if (manifest.note_id || TRY(store.load_meeting(id))) return {};
  return store.save_meeting({.id = id,
                             .meta = {.title = "Untitled meeting"},
                             .started_at_ms = static_cast<std::int64_t>(manifest.started_at_ms)});
}

library::LibraryResult<> merge_journal_segments(
    library::LibraryStore& store, const pipeline::RecordingManifest& manifest,
    std::span<const pipeline::RecoveredSegment> entries) {
  TRY(ensure_offline_note(store, manifest));
  for (const pipeline::RecoveredSegment& entry : entries) {
    // The first failure ends the loop with earlier entries already stored; a retry replaces them
    // by origin.
    TRY(store.replace_transcript(note_id_of(manifest), entry.origin, to_segment(entry)));
  }
  return {};
}

}  // namespace dorsk::offline
