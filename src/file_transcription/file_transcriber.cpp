#include "file_transcription/file_transcriber.h"

#include "dorsk/base/scope.h"
#include "file_transcription/worker.h"
#include "models/engine_builder.h"
#include "session/events.h"

namespace dorsk::file_transcription {

void read_fields(RecordReader& reader, FileTranscribeOptions& options) {
  reader.required("timestamps", options.timestamps);
  reader.required("accurate", options.accurate);
  reader.required("prompt", options.prompt);
}

Result<> FileTranscriber::transcribe_file(const Path& path, const FileTranscribeOptions& options,
                                          const std::stop_token& stop) {
  if (busy_.exchange(true)) return fail("a file transcription is already in progress");
  const ScopeExit idle_again([this] { busy_ = false; });
  cancel_ = false;
  const std::stop_callback cancel_on_stop(stop, [this] { cancel_file_transcription(); });

  const std::string language = settings_.language.get();
  const models::ResolvedModel model = TRY(models_.resolve_active_model());
  const FileJob job{.path = path,
                    .build_engine = [&] { return models::build_offline_engine(model, language); },
                    .options = {.cancelled = [this] { return cancel_.load(); },
                                .prompt = options.prompt,
                                .timestamps = options.timestamps,
                                .accurate = options.accurate}};
  Transcript segments = TRY(file_transcription_worker(job, events_));

  for (const TranscriptSegment& segment : segments) {
    events_.emit_to_frontend("file://segment", session::SegmentEvent{segment});
  }
  if (auto last = transcript_.lock(); !cancel_) *last = std::move(segments);
  events_.emit_to_frontend("file://done", nullptr);
  return {};
}

void FileTranscriber::forget_transcript() {
  const auto last = transcript_.lock();
  cancel_file_transcription();
  last->clear();
}

}  // namespace dorsk::file_transcription
