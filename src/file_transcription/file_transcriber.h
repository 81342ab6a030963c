#pragma once

#include "file_transcription/worker.h"
#include "models/local_models.h"
#include "notes/sync_shell.h"
#include "providers/cloud_providers.h"
#include "session/live_settings.h"

namespace dorsk::file_transcription {

struct FileTranscribeOptions {
  bool timestamps = false;
  bool accurate = false;
  std::string prompt;
  std::optional<std::string> diarize_model;
  bool gate_speech = false;
  std::optional<std::string> denoiser;
  std::optional<std::string> engine;  ///< "cloud"; anything else is the active model.
  providers::CloudSelection cloud;
};

void read_fields(RecordReader& reader, FileTranscribeOptions& options);

/// Transcribes one file at a time and keeps the last transcript. Safe to call from any thread.
class FileTranscriber {
 public:
  FileTranscriber(const models::LocalModels& models, const providers::CloudProviders& providers,
                  const session::LiveSettings& settings, const auth::Account& account,
                  notes::SyncShell& notes, EventBus events)
      : models_(models),
        providers_(providers),
        settings_(settings),
        account_(account),
        notes_(notes),
        events_(std::move(events)) {}

  /// Blocks until the job has ended. A cancelled job leaves the last transcript as it was.
  Result<> transcribe_file(const Path& path, const FileTranscribeOptions& options,
                           const std::stop_token& stop);
  /// Has no effect on a job that starts later.
  void cancel_file_transcription();
  /// Also cancels the running job, so that it leaves none either.
  void forget_transcript();

  const Guarded<Transcript>& transcript() const { return transcript_; }

 private:
  Result<std::stop_source> begin_job();
  /// Gives the sign-in that pays, if the engine is the managed service.
  Result<std::optional<auth::AccountAccess>> choose_engine(FileJob& job,
                                                           const FileTranscribeOptions& options,
                                                           const std::stop_token& cancel) const;
  Result<> choose_stages(FileJob& job, const FileTranscribeOptions& options) const;

  const models::LocalModels& models_;
  const providers::CloudProviders& providers_;
  const session::LiveSettings& settings_;
  const auth::Account& account_;
  notes::SyncShell& notes_;
  EventBus events_;
  /// What cancels the running job; none between jobs.
  Guarded<std::optional<std::stop_source>> running_;
  Guarded<Transcript> transcript_;
};

}  // namespace dorsk::file_transcription
