/*
 * Names the events that carry an assistant's reply; only the whole text is trimmed, because the
 * spaces around a delta belong between the pieces.
 */
#pragma once

#include "dorsk/base/text.h"
#include "frontend/event_bus.h"

namespace dorsk::assist {

inline void emit_assist_delta(const EventBus& events, std::string_view piece) {
  events.emit_to_frontend("assist://delta", piece);
}

inline void emit_assist_text(const EventBus& events, std::string_view answer) {
  events.emit_to_frontend("assist://text", trim(answer));
}

inline void emit_assist_error(const EventBus& events, std::string_view message) {
  events.emit_to_frontend("assist://error", message);
}

}  // namespace dorsk::assist
