#pragma once

#include <atomic>

#include "dorsk/core/transcript.h"
#include "models/local_models.h"
#include "session/live_settings.h"

namespace dorsk::file_transcription {

struct FileTranscribeOptions {
  bool timestamps = false;
  bool accurate = false;
  std::string prompt;
};

void read_fields(RecordReader& reader, FileTranscribeOptions& options);

/// Transcribes one file at a time and keeps the last transcript. Safe to call from any thread.
class FileTranscriber {
 public:
  FileTranscriber(const models::LocalModels& models, const session::LiveSettings& settings,
                  EventBus events)
      : models_(models), settings_(settings), events_(std::move(events)) {}

  /// Blocks until the job has ended. A cancelled job leaves the last transcript as it was.
  Result<> transcribe_file(const Path& path, const FileTranscribeOptions& options,
                           const std::stop_token& stop);
  void cancel_file_transcription() { cancel_ = true; }
  /// Also cancels the running job, so that it leaves none either.
  void forget_transcript();

  const Guarded<Transcript>& transcript() const { return transcript_; }

 private:
  const models::LocalModels& models_;
  const session::LiveSettings& settings_;
  EventBus events_;
  std::atomic<bool> busy_ = false;
  std::atomic<bool> cancel_ = false;
  Guarded<Transcript> transcript_;
};

}  // namespace dorsk::file_transcription
