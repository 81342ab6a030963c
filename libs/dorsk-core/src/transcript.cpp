/*
 * Moves a segment and its words along the time line together, by an offset or by scaling them into
 * a new interval.
 */
#include "dorsk/core/transcript.h"

#include <algorithm>

#include "dorsk/base/duration.h"

namespace dorsk {

void shift_segment(TranscriptSegment& segment, Duration offset) {
  const auto shift = [offset](auto& timed) {
    timed.start = saturating_add(timed.start, offset);
    timed.end = saturating_add(timed.end, offset);
  };
  shift(segment);
  std::ranges::for_each(segment.words, shift);
}

void move_segment_into(TranscriptSegment& segment, Duration from, Duration to) {
  const Duration length = segment.end - segment.start;
  // A segment without length gets scale 0, which puts its words at `from` instead of dividing by
  // zero.
  const double scale = length > Duration::zero() ? to_seconds(to - from) / to_seconds(length) : 0;
  const auto moved = [&](Duration time) {
    return from + duration_from_seconds(scale * to_seconds(time - segment.start));
  };
  for (WordTiming& word : segment.words) {
    word.start = std::clamp(moved(word.start), from, to);
    word.end = std::clamp(moved(word.end), word.start, to);
  }
  // Set only after the loop, because `moved` measures from the old start.
  segment.start = from;
  segment.end = to;
}

}  // namespace dorsk
