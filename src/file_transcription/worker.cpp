#include "file_transcription/worker.h"

#include "dorsk/audio/dsp.h"
#include "dorsk/audio/media.h"

namespace dorsk::file_transcription {
namespace {

Result<Samples> decode(const FileJob& job, const EventBus& events) {
  if (job.options.cancelled()) return fail("cancelled");
  audio::SpeechRecording recording = TRY(
      audio::decode_speech_recording(job.path, job.options.cancelled).map_error(format_core_error));
  if (job.options.cancelled()) return fail("cancelled");
  events.emit_to_frontend("file://meta",
                          Json::object({{"name", recording.media.info.name},
                                        {"totalMs", to_millis(recording.media.duration)}}));
  events.emit_to_frontend("file://stage", "decoding");
  return std::move(recording.samples);
}

CoreResult<Transcript> recognise(const FileJob& job, SampleView samples, const EventBus& events) {
  events.emit_to_frontend("file://stage", "transcribing");
  const auto engine = TRY(job.build_engine());
  TranscribeOptions options = job.options;
  options.progress = [&events,
                      last = std::optional<std::uint32_t>()](std::uint32_t percent) mutable {
    if (std::exchange(last, percent) != percent)
      events.emit_to_frontend("file://progress", percent);
  };
  return engine->transcribe_long(samples, kSpeechRate, options);
}

void finalise(Transcript& segments) {
  std::uint64_t utterance = 0;
  for (TranscriptSegment& segment : segments) {
    segment.is_final = true;
    segment.source = SourceKind::File;
    segment.utterance = utterance++;
  }
}

}  // namespace

Result<Transcript> file_transcription_worker(const FileJob& job, const EventBus& events) {
  Samples samples = TRY(decode(job, events));
  audio::normalize_speech_level(samples);
  CoreResult<Transcript> recognised = recognise(job, samples, events);
  if (job.options.cancelled()) return Transcript();
  Transcript segments = TRY(std::move(recognised).map_error(format_core_error));
  finalise(segments);
  return segments;
}

}  // namespace dorsk::file_transcription
