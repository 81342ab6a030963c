#pragma once

#include "dorsk/pipeline/manifest.h"

namespace dorsk::offline {

/// Names the note in the manifest, unless that has been linked to another note since `expected`
/// was read. A failure is also logged.
Result<> attach_note_to_recording(const Path& dir, const pipeline::RecordingManifest& expected,
                                  const std::string& note_id);

/// Adds the manifest's gaps to its note.
using GapWriter = std::function<Result<>(const pipeline::RecordingManifest&)>;

/// Moves the count of gaps from a linked manifest to its note; gaps counted meanwhile stay for the
/// next time. A failure is only logged. Callers take turns.
void transfer_gaps_to_note(const Path& dir, const GapWriter& writer);

}  // namespace dorsk::offline
