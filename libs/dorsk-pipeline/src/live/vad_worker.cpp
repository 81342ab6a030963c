/*
 * Runs one lane: each frame is resampled, denoised if there is a denoiser, and given to the
 * segmenter. Chunks that it finishes go to the router as finals, and the one it is still building
 * goes there as a partial from time to time. The partials and the final of an utterance share one
 * sequence number, reserved by whichever is sent first and given up after the final.
 */
#include "live/vad_worker.h"

#include "dorsk/audio/dsp.h"
#include "dorsk/base/environment.h"
#include "dorsk/base/numbers.h"
#include "dorsk/base/scope.h"

namespace dorsk::pipeline {
namespace {

/// In samples. It bounds what a partial result costs during long speech.
std::size_t partial_window() {
  // Without a positive setting the window is 8 seconds long.
  const double seconds = env_number("DORSK_PARTIAL_WINDOW_SECS").value_or(0);
  return saturating_cast<std::size_t>((seconds > 0 ? seconds : 8) * kSpeechRate);
}

void keep_newest(SpeechChunk& chunk, std::size_t count) {
  if (chunk.samples.size() <= count) return;
  const std::size_t dropped = chunk.samples.size() - count;
  chunk.samples.erase(chunk.samples.begin(),
                      chunk.samples.begin() + static_cast<std::ptrdiff_t>(dropped));
  // The start moves along with the cut: 2.2 s of speech from 0 ms on, cut to 2 s, now starts at
  // 200 ms.
  chunk.start = saturating_add(chunk.start, samples_to_duration(dropped));
}

}  // namespace

VadWorker::VadWorker(PipelineInput input, PipelineOptions options,
                     std::shared_ptr<ChunkRouter> router)
    : input_(std::move(input)),
      options_(std::move(options)),
      router_(std::move(router)),
      partial_window_(partial_window()) {}

CoreResult<> VadWorker::run(const std::stop_token& stop) {
  // Runs on an error of the source too, so that a listener who was told of speech also hears of
  // its end.
  const ScopeExit silent_at_the_end([this] { report_speaking(false); });
  audio::Resampler resampler;
  while (const auto frame = TRY(input_.source->next_frame(stop))) {
    Samples samples = resampler.resample_frame(*frame);
    if (input_.denoiser) samples = input_.denoiser->process(samples, kSpeechRate);
    const Duration duration = frame_duration(*frame);
    // Finals go first: they clear the reserved number, so a partial offered below cannot carry the
    // number of an utterance that has just ended.
    hand_over(input_.segmenter->accept(samples, frame->captured_at, duration));
    report_speaking(input_.segmenter->is_speaking());
    if (options_.partials) offer_partial(duration);
  }
  // Without the flush, speech that was still going on when the audio ended would not reach the
  // router.
  hand_over(input_.segmenter->flush());
  return {};
}

void VadWorker::hand_over(std::vector<SpeechChunk> chunks) {
  for (SpeechChunk& chunk : chunks) {
    router_->route_speech_chunk({std::move(chunk), input_.kind, utterance_number(), true});
    reserved_.reset();
    since_partial_ = 0ns;
  }
}

void VadWorker::report_speaking(bool speaking) {
  if (std::exchange(was_speaking_, speaking) != speaking && options_.activity) {
    options_.activity(input_.kind, speaking);
  }
}

void VadWorker::offer_partial(Duration elapsed) {
  since_partial_ = saturating_add(since_partial_, elapsed);
  // The first words of an utterance are shown as soon as the segmenter has any; the next
  // follow at the pace the engine keeps.
  const bool first = !reserved_;
  if (!first && since_partial_ < router_->partial_interval()) return;
  auto chunk = input_.segmenter->current();
  // The elapsed time is kept when there is nothing to show yet, so the next frame tries again at
  // once.
  if (!chunk) return;
  since_partial_ = 0ns;
  keep_newest(*chunk, partial_window_);
  router_->send_partial({std::move(*chunk), input_.kind, utterance_number(), false});
}

std::uint64_t VadWorker::utterance_number() {
  if (!reserved_) reserved_ = router_->next_sequence_number();
  return *reserved_;
}

}  // namespace dorsk::pipeline
