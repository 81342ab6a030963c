#pragma once

#include "frontend/event_bus.h"
#include "session/assist_port.h"
#include "session/cross_source_dedup.h"
#include "session/live_transcript.h"

namespace dorsk::session {

/// Where a session's pipelines deliver. It owns all it touches, as a stuck pipeline may outlive its
/// session and even the application.
struct SegmentSink {
  EventBus events;
  std::shared_ptr<LiveTranscript> transcript;
  LiveTranscript::Generation generation = 0;
  std::shared_ptr<CrossSourceDedup> dedup;  ///< Null with a single source.
  std::shared_ptr<AssistPort> assist;       ///< Null without the assistant.

  void on_live_segment(const TranscriptSegment& segment) const;
};

}  // namespace dorsk::session
