#pragma once

#include "dorsk/base/file.h"
#include "dorsk/core/engine.h"
#include "frontend/event_bus.h"

namespace dorsk::file_transcription {

/// Everything one transcription needs, settled before it starts.
struct FileJob {
  struct DenoiserChoice {
    std::string id;
    std::optional<Path> model_dir;
  };

  Path path;
  /// Called after decoding, so that a bad file fails before a model is loaded.
  std::function<CoreResult<std::unique_ptr<OfflineEngine>>()> build_engine;
  /// The worker sets the callbacks.
  TranscribeOptions options;
  std::optional<DenoiserChoice> denoiser;
  bool gate_speech = false;
  std::optional<Path> speaker_model_dir;
};

/// Decodes, cleans and recognises the file, reporting its stages and progress. A job cancelled
/// before it has been decoded fails with "cancelled"; one cancelled later gives no segments.
Result<Transcript> file_transcription_worker(const FileJob& job, const EventBus& events,
                                             const std::stop_token& cancel);

}  // namespace dorsk::file_transcription
