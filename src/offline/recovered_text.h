#pragma once

#include "dorsk/library/store.h"
#include "dorsk/pipeline/journal.h"
#include "dorsk/pipeline/manifest.h"

// Recovered text goes into the note that its recording's manifest names, once for each origin. A
// recording without one gets an offline note. A note that the user has deleted stays deleted.

namespace dorsk::offline {

pipeline::RecoveredSegment to_journal_entry(std::string origin, const TranscriptSegment& segment);

/// The manifest's note, or else the offline note.
std::string note_id_of(const pipeline::RecordingManifest& manifest);

/// Creates the offline note if the recording needs it and it is not there yet.
library::LibraryResult<> ensure_offline_note(library::LibraryStore& store,
                                             const pipeline::RecordingManifest& manifest);

library::LibraryResult<> merge_journal_segments(
    library::LibraryStore& store, const pipeline::RecordingManifest& manifest,
    std::span<const pipeline::RecoveredSegment> entries);

}  // namespace dorsk::offline
