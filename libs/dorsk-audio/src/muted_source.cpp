/*
 * Passes on the inner source's frames, zeroing their samples while muted, so that length and
 * timing stay as they were.
 */
#include "dorsk/audio/muted_source.h"

#include <algorithm>

namespace dorsk::audio {

CoreResult<std::optional<AudioFrame>> MutedSource::next_frame(std::stop_token stop) {
  std::optional<AudioFrame> frame = TRY(inner_->next_frame(std::move(stop)));
  // Read after the wait, so muting during it already silences this frame.
  if (frame && *muted_) std::ranges::fill(frame->samples, 0.0F);
  return frame;
}

}  // namespace dorsk::audio
