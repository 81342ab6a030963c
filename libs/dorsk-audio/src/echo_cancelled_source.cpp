/*
 * Lets the microphone set the pace: each of its frames is cleaned after all reference frames that
 * have arrived by then are pushed.
 */
#include "dorsk/audio/echo.h"

namespace dorsk::audio {

CoreResult<std::optional<AudioFrame>> EchoCancelledSource::next_frame(std::stop_token stop) {
  while (const std::optional<AudioFrame> frame = TRY(mic_->next_frame(stop))) {
    while (const std::optional<AudioFrame> far_end = reference_->try_recv_frame()) {
      canceller_->push_reference(reference_resampler_.resample_frame(*far_end));
    }
    Samples cleaned = canceller_->process_capture(mic_resampler_.resample_frame(*frame));
    // The canceller may still be holding everything back; then another microphone frame is read
    // instead of returning an empty one.
    if (!cleaned.empty()) return AudioFrame{std::move(cleaned), frame->captured_at, kSpeechRate, 1};
  }
  return std::nullopt;
}

}  // namespace dorsk::audio
