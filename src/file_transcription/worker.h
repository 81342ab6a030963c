#pragma once

#include "dorsk/core/engine.h"
#include "frontend/event_bus.h"

#include "dorsk/base/file.h"

namespace dorsk::file_transcription {

/// Everything one transcription needs, settled before it starts.
struct FileJob {
  Path path;
  /// Called after decoding, so that a bad file fails before a model is loaded.
  std::function<CoreResult<std::unique_ptr<OfflineEngine>>()> build_engine;
  /// The worker reports the progress; `cancelled` must be set.
  TranscribeOptions options;
};

/// Decodes and recognises the file, reporting its stages and progress. A job cancelled before
/// recognition fails with "cancelled"; one cancelled later gives no segments.
Result<Transcript> file_transcription_worker(const FileJob& job, const EventBus& events);

}  // namespace dorsk::file_transcription
