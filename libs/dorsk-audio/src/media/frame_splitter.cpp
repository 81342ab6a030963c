/*
 * Gathers samples in one reused frame and hands it to the sink whenever 100 ms are full or the
 * format changes. The frame is cleared after the call, so a sink has to copy what it keeps.
 */
#include "media/frame_splitter.h"

#include <algorithm>

namespace dorsk::audio {

void FrameSplitter::push(SampleView interleaved, std::uint32_t rate, std::uint16_t channels) {
  if (rate != frame_.sample_rate || channels != frame_.channels) {
    // Must run before the new format is stored: flush() and duration() still count with the old
    // rate and channels.
    flush();
    format_start_ = duration();
    samples_in_format_ = 0;
    frame_.sample_rate = rate;
    frame_.channels = channels;
  }
  // Stereo at 44100 Hz gives 2 * 4410 = 8820. A size of zero would keep the loop below from
  // advancing.
  const std::size_t frame_size = std::size_t{channels} * std::max(rate / 10, 1U);
  while (!interleaved.empty()) {
    const auto piece =
        interleaved.first(std::min(interleaved.size(), frame_size - frame_.samples.size()));
    frame_.samples.insert(frame_.samples.end(), piece.begin(), piece.end());
    interleaved = interleaved.subspan(piece.size());
    if (frame_.samples.size() == frame_size) flush();
  }
}

void FrameSplitter::flush() {
  if (frame_.samples.empty()) return;
  frame_.captured_at = duration();
  // After the first refusal the sink is not called again.
  wanted_ = wanted_ && sink_(frame_);
  samples_in_format_ += frame_.samples.size() / frame_.channels;
  frame_.samples.clear();
}

Duration FrameSplitter::duration() const {
  return saturating_add(format_start_, samples_to_duration(samples_in_format_, frame_.sample_rate));
}

}  // namespace dorsk::audio
