#pragma once

#include <optional>

#include "dorsk/core/audio.h"

// Whisper hears words in silence and in steady noise. Speech always rises above the level of a
// recording's quiet parts, so a stretch that never does cannot hold any.

namespace dorsk {

/// The level of the quiet parts: the RMS that nine in ten of the recording's 20 ms frames reach.
float noise_floor(SampleView recording);

/// Samples [begin, end) of a stretch.
struct SampleRange {
  std::size_t begin = 0;
  std::size_t end = 0;
};

/// From the first to the last of the stretch's 20 ms frames that are clearly louder than `floor`
/// and than digital silence; none when no frame is.
std::optional<SampleRange> audible_part(SampleView stretch, float floor);

}  // namespace dorsk
