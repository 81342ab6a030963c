/*
 * Captures one source on one thread and feeds its frames to a streaming recogniser, whose updates
 * become segments for the sink. Partials of an utterance share a number, which goes up once a
 * final with something to show has been delivered. When the source ends, the recogniser is asked
 * for its last words, and a partial still open is closed by a final. An abandoned worker leaves at
 * its next frame without doing so.
 */
#include "dorsk/pipeline/streaming.h"

#include "dorsk/audio/dsp.h"

namespace dorsk::pipeline {
namespace {

/// Turns a recogniser's updates into numbered segments on the capture timeline.
class UtteranceTracker {
 public:
  UtteranceTracker(SegmentCallback sink, SourceKind kind) : sink_(std::move(sink)), kind_(kind) {}

  void frame_fed(const AudioFrame& frame, StreamUpdate update) {
    if (!start_) start_ = frame.captured_at;
    last_end_ = saturating_add(frame.captured_at, frame_duration(frame));
    // Read before the update is moved away.
    const bool is_final = update.is_final;
    emit(std::move(update));
    // A final without text delivers nothing and leaves the number as it is, but it still ends the
    // utterance: the open partial is dropped, so `finish` will not bring it back, and the next
    // frame sets a new start.
    if (is_final) {
      pending_.reset();
      start_.reset();
    }
  }

  void finish(StreamUpdate last) {
    last.is_final = true;
    // Last words that can be shown are the final themselves. Failing that, the open partial is
    // sent again as a final, so that its text does not stay provisional.
    if (emit(std::move(last)) || !pending_) return;
    pending_->is_final = true;
    sink_(*pending_);
  }

 private:
  /// False when the update has nothing to show.
  bool emit(StreamUpdate update) {
    if (update.aux_text == "") update.aux_text.reset();
    if (update.text.empty() && !update.aux_text) return false;
    // The start is missing only if no frame came since the last final; the segment then has no
    // length and lies at the end of the audio heard.
    const TranscriptSegment segment{.text = std::move(update.text),
                                    .aux_text = std::move(update.aux_text),
                                    .start = start_.value_or(last_end_),
                                    .end = last_end_,
                                    .utterance = utterance_,
                                    .is_final = update.is_final,
                                    .source = kind_};
    if (segment.is_final) {
      // Goes up after the segment took its number, so the final has the same one as its partials.
      ++utterance_;
    } else {
      pending_ = segment;
    }
    sink_(segment);
    return true;
  }

  SegmentCallback sink_;
  SourceKind kind_;
  std::uint64_t utterance_ = 0;
  std::optional<Duration> start_;  ///< Of the first frame fed since the last final.
  Duration last_end_{};
  std::optional<TranscriptSegment> pending_;  ///< The partial that no final has followed yet.
};

struct StreamingCaptureWorker {
  std::unique_ptr<StreamingSession> session;
  std::unique_ptr<AudioSource> source;
  std::unique_ptr<Denoiser> denoiser;
  UtteranceTracker utterances;
  std::stop_token abandoned;

  CoreResult<> operator()(const std::stop_token& stop) {
    const std::uint32_t rate = session->sample_rate();
    audio::Resampler resampler(rate);
    while (const auto frame = TRY(source->next_frame(stop))) {
      // Checked after the wait for a frame, so an abandoned worker does not enter the recogniser
      // with this one.
      if (abandoned.stop_requested()) return {};
      Samples samples = resampler.resample_frame(*frame);
      if (denoiser) samples = denoiser->process(samples, rate);
      utterances.frame_fed(*frame, session->feed(rate, samples));
    }
    source.reset();  // The device need not wait for the recogniser's last answer.
    utterances.finish(session->finish().value_or(StreamUpdate()));
    return {};
  }
};

}  // namespace

WorkerHandle spawn_capture_thread(std::unique_ptr<StreamingSession> session,
                                  std::unique_ptr<AudioSource> source,
                                  std::unique_ptr<Denoiser> denoiser, SegmentCallback sink,
                                  SourceKind kind) {
  // Copies share one stop state: the handle's callback sets it and the worker's token sees it. It
  // is apart from the ordinary stop, which ends the source but still lets the recogniser finish.
  const std::stop_source abandoned;
  WorkerHandle handle([abandoned] { abandoned.request_stop(); });
  handle.spawn(
      fmt::format("stream-{}", source_name(kind)),
      StreamingCaptureWorker{std::move(session), std::move(source), std::move(denoiser),
                             UtteranceTracker(std::move(sink), kind), abandoned.get_token()});
  return handle;
}

}  // namespace dorsk::pipeline
