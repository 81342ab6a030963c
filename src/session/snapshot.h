#pragma once

#include "dorsk/base/guarded.h"
#include "dorsk/core/transcript.h"

namespace dorsk::session {

/// A copy in the order of speaking, which is not the order in which two sources deliver.
Transcript snapshot_transcript(const Guarded<Transcript>& transcript);

}  // namespace dorsk::session
