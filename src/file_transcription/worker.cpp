#include "file_transcription/worker.h"

#include "dorsk/audio/denoise.h"
#include "dorsk/audio/dsp.h"
#include "dorsk/audio/media.h"
#include "dorsk/base/log.h"
#include "dorsk/sherpa/stages.h"
#include "file_transcription/levelled_hearing.h"
#include "file_transcription/second_look.h"
#include "file_transcription/silence_gate.h"
#include "file_transcription/speaker_labels.h"
#include "file_transcription/speech_detectors.h"
#include "file_transcription/windows.h"
#include "models/stage_builder.h"

namespace dorsk::file_transcription {
namespace {

class Worker {
 public:
  Worker(const FileJob& job, const EventBus& events, std::stop_token cancel)
      : job_(job), events_(events), cancel_(std::move(cancel)) {}

  Result<Transcript> run() {
    TRY(decode());
    denoise();
    audio::normalize_speech_level(recording_);
    CoreResult<Transcript> recognised = recognise_speech();
    if (cancelled()) return Transcript();
    Transcript segments = with_speakers(TRY(std::move(recognised).map_error(format_core_error)));
    if (cancelled()) return Transcript();

    std::uint64_t utterance = 0;
    for (TranscriptSegment& segment : segments) {
      segment.is_final = true;
      segment.source = SourceKind::File;
      segment.utterance = utterance++;
    }
    return segments;
  }

 private:
  bool cancelled() const { return cancel_.stop_requested(); }
  void enter_stage(const char* stage) const { events_.emit_to_frontend("file://stage", stage); }

  Result<> decode() {
    if (cancelled()) return fail("cancelled");
    auto decoded = audio::decode_speech_recording(job_.path, [this] { return cancelled(); });
    if (!decoded) return fail(format_core_error(decoded.error()));
    if (cancelled()) return fail("cancelled");
    events_.emit_to_frontend("file://meta",
                             Json::object({{"name", decoded->media.info.name},
                                           {"totalMs", to_millis(decoded->media.duration)}}));
    enter_stage("decoding");
    recording_ = std::move(decoded->samples);
    return {};
  }

  void denoise() {
    if (!job_.denoiser) return;
    const auto denoiser = models::build_denoiser(job_.denoiser->id, job_.denoiser->model_dir);
    if (!denoiser) return;
    enter_stage("reducing noise");
    audio::denoise_recording(*denoiser, recording_, cancel_);
  }

  CoreResult<Transcript> recognise_speech() {
    if (!job_.gate_speech) {
      SpeechDetectors detectors(detector, recording_);
      return recognise(recording_, [&](std::span<const Stretch> stretches) {
        return detectors.hear(stretches);
      });
    }
    const GatedSpeech gated = gate_speech(*detector(), recording_, cancel_);
    // What the detector heard as no speech would come back as invented text.
    if (gated.spans.empty()) return Transcript();
    if (!job_.speaker_model_dir) recording_ = Samples();  // Leaves the memory to the engine.
    const std::vector<HeardSpeech> heard = heard_in_gated_speech(gated);
    // Heard on from the start of the recording, a louder talker's speech runs on over the short
    // pause before a quieter one.
    SpeechDetectors detectors(detector, gated.samples);
    Transcript segments = TRY(recognise(gated.samples, hear_within(detectors, heard), heard));
    restore_recording_times(segments, gated.spans);
    keep_to_heard_speech(segments, gated.heard);
    return segments;
  }

  static std::unique_ptr<Segmenter> detector() {
    return levelled(models::build_voice_activity_detector(SourceKind::File));
  }

  /// `cut_between`: the speech between whose stretches silence was cut out.
  CoreResult<Transcript> recognise(SampleView samples, const HearSpeech& hear,
                                   std::span<const HeardSpeech> cut_between = {}) {
    if (cancelled()) return Transcript();
    enter_stage("transcribing");
    const auto engine = TRY(job_.build_engine());
    TranscribeOptions options = job_.options;
    // The gate leaves short pauses, so the text of one sentence prompts the decoding of the next
    // right after it: a sentence said twice in a row is then written once, and Whisper's times
    // slide by a sentence for minutes. Without the gate the text before guides it well.
    options.carry_context = !job_.gate_speech;
    options.cancelled = [this] { return cancelled(); };
    options.progress = [this](std::uint32_t percent) { emit_file_progress(percent); };
    Transcript segments = TRY(transcribe_recording(*engine, samples, options, hear));
    end_in_silence_after_words(segments, cut_between);
    return look_again(*engine, samples, options, std::move(segments), hear);
  }

  void emit_file_progress(std::uint32_t percent) {
    if (std::exchange(last_percent_, percent) == percent) return;
    events_.emit_to_frontend("file://progress", percent);
  }

  Transcript with_speakers(Transcript segments) const {
    if (!job_.speaker_model_dir) return segments;
    const auto turns = sherpa::diarize_recording(*job_.speaker_model_dir, recording_, cancel_);
    if (turns) return label_speakers(std::move(segments), *turns);
    kAppLog.warn("speaker diarization skipped: {}", format_core_error(turns.error()));
    return segments;
  }

  const FileJob& job_;
  const EventBus& events_;
  std::stop_token cancel_;
  Samples recording_;  ///< Mono at `kSpeechRate`.
  std::optional<std::uint32_t> last_percent_;
};

}  // namespace

Result<Transcript> file_transcription_worker(const FileJob& job, const EventBus& events,
                                             const std::stop_token& cancel) {
  return Worker(job, events, cancel).run();
}

}  // namespace dorsk::file_transcription
