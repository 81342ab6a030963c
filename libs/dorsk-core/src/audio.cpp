/*
 * Converts between sample counts and time, and between source kinds and their names.
 */
#include "dorsk/core/audio.h"

#include <algorithm>
#include <cmath>

namespace dorsk {

Duration samples_to_duration(std::uint64_t count, std::uint32_t rate) {
  return rate == 0 ? 0ns : duration_from_seconds(static_cast<double>(count) / rate);
}

std::uint64_t duration_to_samples(Duration duration, std::uint32_t rate) {
  // A negative duration counts as none. Rounds to the nearest sample: 0.1 ms at 44100 Hz is 4.41,
  // so 4.
  return static_cast<std::uint64_t>(std::llround(std::max(to_seconds(duration), 0.0) * rate));
}

Duration frame_duration(const AudioFrame& frame) {
  // `samples` holds all channels together: 960 samples in 2 channels at 48000 Hz last 10 ms. A
  // channel count of 0 is taken as 1.
  return samples_to_duration(frame.samples.size() / std::max<std::size_t>(frame.channels, 1),
                             frame.sample_rate);
}

std::string_view source_name(SourceKind kind) {
  switch (kind) {
    case SourceKind::Mic: return "mic";
    case SourceKind::System: return "system";
    case SourceKind::File: break;
  }
  return "file";
}

std::optional<SourceKind> parse_source_name(std::string_view name) {
  for (SourceKind kind : {SourceKind::Mic, SourceKind::System, SourceKind::File}) {
    if (source_name(kind) == name) return kind;
  }
  return std::nullopt;
}

}  // namespace dorsk
