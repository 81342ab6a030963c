/*
 * Takes times on the gated timeline back to the recording's by a binary search over the kept
 * spans; without spans, times stay as they are.
 */
#include "dorsk/pipeline/gate.h"

#include <algorithm>

namespace dorsk::pipeline {

Duration remap_gated_time(std::span<const GatedSpan> spans, Duration time, bool is_end) {
  if (spans.empty()) return time;
  // With spans at gated 0 s and 5 s, recorded at 0 s and 20 s, time 5 s is 5 s as an end but 20 s
  // as a start.
  const auto after = std::ranges::partition_point(spans, [&](const GatedSpan& span) {
    return is_end ? span.gated_start < time : span.gated_start <= time;
  });
  const GatedSpan& span = after == spans.begin() ? spans.front() : *std::prev(after);
  return saturating_add(span.recording_start,
                        std::min(saturating_sub(time, span.gated_start), span.length));
}

void remap_gated_timestamps(Transcript& segments, std::span<const GatedSpan> spans) {
  if (spans.empty()) return;
  const auto remap = [spans](auto& timed) {
    timed.start = remap_gated_time(spans, timed.start, false);
    // A word of no length on that border would otherwise run from 20 s to 5 s.
    timed.end = std::max(timed.start, remap_gated_time(spans, timed.end, true));
  };
  for (TranscriptSegment& segment : segments) {
    remap(segment);
    std::ranges::for_each(segment.words, remap);
  }
}

}  // namespace dorsk::pipeline
