/*
 * Runs a file transcription from the caller's options to the stored transcript. A call claims the
 * single running slot, fills a FileJob with an engine and the stages asked for, and blocks in the
 * worker. It then sends the segments one by one and stores them as the last transcript. One stop
 * source, shared through running_, lets the caller's token, a cancel or a forget end the job.
 */
#include "file_transcription/file_transcriber.h"

#include "dorsk/base/scope.h"
#include "models/engine_builder.h"
#include "models/stage_builder.h"
#include "session/events.h"

namespace dorsk::file_transcription {

void read_fields(RecordReader& reader, FileTranscribeOptions& options) {
  reader.required("timestamps", options.timestamps);
  reader.required("accurate", options.accurate);
  reader.required("prompt", options.prompt);
  reader.optional("diarizeModel", options.diarize_model);
  reader.required("gateSpeech", options.gate_speech);
  reader.optional("denoiser", options.denoiser);
  reader.optional("engine", options.engine);
  reader.optional("cloudProvider", options.cloud.provider);
  reader.optional("cloudModel", options.cloud.model);
  reader.optional("params", options.cloud.params);
}

Result<> FileTranscriber::transcribe_file(const Path& path, const FileTranscribeOptions& options,
                                          const std::stop_token& stop) {
  const std::stop_source cancel = TRY(begin_job());
  // Set up only once begin_job has succeeded: a refused call returns above and leaves the running
  // job's entry in place.
  const ScopeExit idle_again([this] { running_.set(std::nullopt); });
  const std::stop_callback cancel_on_stop(stop, [&] { cancel.request_stop(); });

  // Naming a speaker model turns timestamps on, even where the caller left them off.
  FileJob job{.path = path,
              .options = {.prompt = options.prompt,
                          .timestamps = options.timestamps || options.diarize_model,
                          .accurate = options.accurate},
              .gate_speech = options.gate_speech};
  const auto managed = TRY(choose_engine(job, options, cancel.get_token()));
  // Settled before the worker starts, so a change of account during the job does not change whom
  // the file note belongs to.
  const notes::LibraryOwner owner = managed ? managed->identity : notes_.current_owner().get();
  TRY(choose_stages(job, options));
  Transcript segments = TRY(file_transcription_worker(job, events_, cancel.get_token()));

  // What one sign-in has sent to the service is not shown to the next.
  if (managed && account_.current_account_access() != *managed) cancel.request_stop();
  for (const TranscriptSegment& segment : segments) {
    if (cancel.stop_requested()) break;
    events_.emit_to_frontend("file://segment", session::SegmentEvent{segment});
  }
  // The stop is checked with the transcript locked. forget_transcript cancels and clears under the
  // same lock, so it either comes first and is seen here, or comes later and clears what was
  // stored.
  if (auto last = transcript_.lock(); !cancel.stop_requested()) {
    notes_.set_note_owner(notes::NoteKind::File, owner);
    *last = std::move(segments);
  }
  // Also sent when a cancelled job gets this far; a failure above returns without it.
  events_.emit_to_frontend("file://done", nullptr);
  return {};
}

void FileTranscriber::forget_transcript() {
  const auto last = transcript_.lock();
  cancel_file_transcription();
  last->clear();
}

void FileTranscriber::cancel_file_transcription() {
  if (const auto cancel = running_.get()) cancel->request_stop();
}

Result<std::stop_source> FileTranscriber::begin_job() {
  const auto running = running_.lock();
  // The check and the claim share one lock, so two callers cannot both begin.
  if (*running) return fail("a file transcription is already in progress");
  return running->emplace();
}

Result<std::optional<auth::AccountAccess>> FileTranscriber::choose_engine(
    FileJob& job, const FileTranscribeOptions& options, const std::stop_token& cancel) const {
  const std::string language = settings_.language.get();
  if (options.engine == "cloud") {
    const providers::CloudChoice choice =
        TRY(providers_.choose_for_file(options.cloud, options.prompt));
    // Captures copies, because the worker calls this after the locals here are gone.
    job.build_engine = [=] { return choice.create_engine({language, cancel}); };
    return choice.managed_access;
  }
  const models::ResolvedModel model = TRY(models_.resolve_active_model());
  job.build_engine = [=] { return models::build_offline_engine(model, language); };
  return std::nullopt;
}

// Finds the model folders before any work starts, so a model that is not installed fails the call
// at once.
Result<> FileTranscriber::choose_stages(FileJob& job, const FileTranscribeOptions& options) const {
  const auto installed = [&](std::string_view kind, const std::string& id) -> Result<Path> {
    if (auto dir = models::installed_model_dir(models_.store().models_dir, id)) return *dir;
    return fail("{} model '{}' is not downloaded yet", kind, id);
  };
  if (const auto& id = options.diarize_model)
    job.speaker_model_dir = TRY(installed("speaker", *id));
  if (const auto& id = options.denoiser) {
    job.denoiser = {.id = *id};
    // RNNoise is used without a model folder, so it is never reported as not downloaded.
    if (*id != models::kRnnoiseId) job.denoiser->model_dir = TRY(installed("denoise", *id));
  }
  return {};
}

}  // namespace dorsk::file_transcription
