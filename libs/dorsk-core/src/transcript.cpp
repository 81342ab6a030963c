#include "dorsk/core/transcript.h"

#include <algorithm>

namespace dorsk {

void shift_segment(TranscriptSegment& segment, Duration offset) {
  const auto shift = [offset](auto& timed) {
    timed.start = saturating_add(timed.start, offset);
    timed.end = saturating_add(timed.end, offset);
  };
  shift(segment);
  std::ranges::for_each(segment.words, shift);
}

}  // namespace dorsk
