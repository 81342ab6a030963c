#pragma once

#include "dorsk/net/http.h"
#include "dorsk/net/websocket.h"

namespace dorsk::cloud {

/// What the cloud engines need of the outside. A copy is self-sufficient, so an engine may outlive
/// its maker.
struct Network {
  net::HttpClient http;
  net::WebSocketClient sockets;
  std::shared_ptr<const Clock> clock = system_clock();
};

}  // namespace dorsk::cloud
