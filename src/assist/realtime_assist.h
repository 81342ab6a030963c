#pragma once

#include "providers/cloud_providers.h"
#include "session/live_sessions.h"

// Switches the running session's realtime assistant on and off. The session's end stops it too.

namespace dorsk::assist {

struct RealtimeAssistRequest {
  std::string provider;
  std::string model;
  std::string instructions;
  cloud::RawParams params;
};

/// Blocks until the model is connected. Later failures go out as `assist://error`.
Result<> start_assist_realtime(const session::LiveSessions& sessions,
                               const providers::CloudProviders& providers, const EventBus& events,
                               const RealtimeAssistRequest& request, const std::stop_token& stop);

void stop_assist_realtime(const session::LiveSessions& sessions);
Result<> assist_hint_now(const session::LiveSessions& sessions);

}  // namespace dorsk::assist
