/*
 * Sends the front end its events: transcript segments, errors, the network state and voice
 * activity, under names and keys that its listeners must match. The first three are handed to the
 * bus on the caller's thread; activity passes through a channel to a thread that emits it.
 */
#include "session/events.h"

namespace dorsk::session {
namespace {

std::string_view display_name(SourceKind kind) {
  switch (kind) {
    case SourceKind::Mic: return "Microphone";
    case SourceKind::System: return "System";
    case SourceKind::File: break;
  }
  return "File";
}

// There is no default case, so a compiler can warn of a state added without a name; `Gap` leaves
// by the break and takes the last return.
std::string_view state_name(NetworkState state) {
  switch (state) {
    case NetworkState::Online: return "online";
    case NetworkState::Buffering: return "buffering";
    case NetworkState::CatchingUp: return "catching_up";
    case NetworkState::Gap: break;
  }
  return "gap";
}

}  // namespace

Json to_json(const SegmentEvent& event) {
  const TranscriptSegment& segment = event.segment;
  return Json::object({{"id", segment.utterance},
                       {"text", segment.text},
                       {"startMs", to_millis(segment.start)},
                       {"endMs", to_millis(segment.end)},
                       {"source", display_name(segment.source)},
                       {"speaker", segment.speaker},
                       {"isFinal", segment.is_final},
                       {"auxText", segment.aux_text},
                       {"restored", event.restored}});
}

void emit_live_segment(const EventBus& events, const SegmentEvent& event) {
  events.emit_to_frontend("transcript://segment", event);
}

void emit_live_error(const EventBus& events, std::string_view message) {
  events.emit_to_frontend("live://error", message);
}

void emit_network_state(const EventBus& events, NetworkState state, std::uint64_t pending) {
  events.emit_to_frontend("live://network",
                          Json::object({{"state", state_name(state)}, {"pending", pending}}));
}

// `changes_` is declared before `thread_`, so the channel exists when the loop starts and is
// destroyed only after the thread object.
ActivityForwarder::ActivityForwarder(EventBus events, std::uint64_t session_id)
    : thread_("activity", [this, events = std::move(events), session_id](std::stop_token stop) {
        // An empty result from `receive` ends the loop and with it the thread.
        while (const auto change = changes_.receive(stop)) {
          events.emit_to_frontend("speech://activity",
                                  Json::object({{"source", display_name(change->first)},
                                                {"active", change->second},
                                                {"session", session_id}}));
        }
      }) {}

}  // namespace dorsk::session
