#pragma once

#include "dorsk/core/engine.h"
#include "offline/recording_notes.h"

namespace dorsk::offline {

/// Makes the engine for one recording's chunks. Its requests end when the token is stopped.
using BatchEngineBuilder = std::function<CoreResult<std::unique_ptr<OfflineEngine>>(
    const pipeline::RecordingManifest&, const std::stop_token&)>;

enum class CatchUpOutcome { Done, NetworkFailure, SignInNeeded, Stopped };

struct CatchUp {
  CatchUpOutcome outcome = CatchUpOutcome::Done;
  std::uint32_t transcribed = 0;
  std::uint32_t gaps = 0;  ///< Chunks that were given up; they are counted in the manifest too.
};

/// Transcribes a recording's chunks in order, deleting each once its text is safe. Unless the
/// outcome is `Done`, the chunk at which it stopped and those after it stay.
CatchUp catch_up_chunks(const SpooledRecording& recording, const BatchEngineBuilder& build_engine,
                        RecordingNotes& notes, const std::stop_token& stop);

}  // namespace dorsk::offline
