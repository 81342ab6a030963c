#pragma once

#include "dorsk/core/transcript.h"
#include "frontend/event_bus.h"

namespace dorsk::session {

/// The payload of `transcript://segment` and `file://segment`.
struct SegmentEvent {
  const TranscriptSegment& segment;
  bool restored = false;  ///< Replayed by the offline catch-up.
};

Json to_json(const SegmentEvent& event);

}  // namespace dorsk::session
