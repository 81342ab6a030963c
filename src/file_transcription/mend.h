#pragma once

#include "dorsk/core/transcript.h"
#include "file_transcription/loops.h"

// What the second look puts in place of segments of the first decoding.

namespace dorsk::file_transcription {

/// What stays in place of some segments of the first decoding.
struct Mend {
  SegmentRun replaced;
  Transcript kept;
};

}  // namespace dorsk::file_transcription
