#pragma once

#include "dorsk/base/channel.h"
#include "dorsk/base/thread.h"
#include "dorsk/core/transcript.h"
#include "frontend/event_bus.h"

namespace dorsk::session {

/// The payload of `transcript://segment` and `file://segment`.
struct SegmentEvent {
  const TranscriptSegment& segment;
  bool restored = false;  ///< Replayed by the offline catch-up.
};

Json to_json(const SegmentEvent& event);

void emit_live_segment(const EventBus& events, const SegmentEvent& event);
void emit_live_error(const EventBus& events, std::string_view message);

enum class NetworkState { Online, Buffering, CatchingUp, Gap };

/// `pending` counts the chunks of speech that wait in the spool.
void emit_network_state(const EventBus& events, NetworkState state, std::uint64_t pending);

/// Emits `speech://activity` on a thread of its own, so that the audio never waits for the front
/// end. Everything reported is emitted before it is gone. Safe to call from any thread.
class ActivityForwarder {
 public:
  ActivityForwarder(EventBus events, std::uint64_t session_id);

  void report(SourceKind source, bool active) { changes_.send({source, active}); }

 private:
  Channel<std::pair<SourceKind, bool>> changes_;
  Thread thread_;
};

}  // namespace dorsk::session
