#include "session/snapshot.h"

#include <algorithm>

namespace dorsk::session {

Transcript snapshot_transcript(const Guarded<Transcript>& transcript) {
  Transcript copy = transcript.get();
  std::ranges::stable_sort(copy, {}, &TranscriptSegment::start);
  return copy;
}

}  // namespace dorsk::session
