#pragma once

#include "dorsk/core/transcript.h"

// When silence is cut out of a recording, the engine's times lie on the shorter, gated timeline.
// These functions take them back to the recording's own.

namespace dorsk::pipeline {

/// One kept stretch. Lists of them are in the order of `gated_start`.
struct GatedSpan {
  Duration recording_start{};
  Duration gated_start{};
  Duration length{};

  bool operator==(const GatedSpan&) const = default;
};

/// A time on the border of two spans belongs to the earlier if it is an end, else to the later.
Duration remap_gated_time(std::span<const GatedSpan> spans, Duration time, bool is_end);

/// Remaps segments and their words. No end comes out before its start.
void remap_gated_timestamps(Transcript& segments, std::span<const GatedSpan> spans);

}  // namespace dorsk::pipeline
