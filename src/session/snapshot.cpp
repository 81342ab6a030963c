/*
 * Sorts a copy taken out of the guard, so that the shared transcript keeps its own order.
 */
#include "session/snapshot.h"

#include <algorithm>

namespace dorsk::session {

void sort_by_start(Transcript& segments) {
  std::ranges::stable_sort(segments, {}, &TranscriptSegment::start);
}

Transcript snapshot_transcript(const Guarded<Transcript>& transcript) {
  Transcript copy = transcript.get();
  sort_by_start(copy);
  return copy;
}

}  // namespace dorsk::session
