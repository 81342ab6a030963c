#pragma once

#include "dorsk/base/guarded.h"
#include "dorsk/core/transcript.h"

namespace dorsk::session {

/// Into the order of speaking, which is not the order in which two sources deliver. Segments that
/// start together keep their order.
void sort_by_start(Transcript& segments);

/// A sorted copy.
Transcript snapshot_transcript(const Guarded<Transcript>& transcript);

}  // namespace dorsk::session
