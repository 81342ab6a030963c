#pragma once

#include <memory>
#include <stop_token>

#include "dorsk/base/clock.h"
#include "dorsk/base/file.h"
#include "dorsk/net/headers.h"
#include "dorsk/net/url.h"

namespace dorsk::net {

struct WebSocketMessage {
  enum class Kind { Text, Binary, Close };

  Kind kind = Kind::Text;
  std::string data;  ///< Of a close: the peer's code and reason, in words.

  bool operator==(const WebSocketMessage&) const = default;
};

/// An open connection, used by one thread at a time. Bytes move only while that thread is inside
/// `flush`, `receive` or `close`. Pings are answered, and a peer that stays silent for too long
/// although it is pinged counts as lost. After a failure or a close, the socket is of no more use.
class WebSocket {
 public:
  virtual ~WebSocket() = default;

  /// Queues a text or binary message; never waits.
  virtual void send(WebSocketMessage message) = 0;

  /// Waits until every queued message is written.
  virtual Result<> flush(Instant deadline, const std::stop_token& stop) = 0;

  /// Writes what is queued while it waits for the next message; none once `stop` is requested.
  /// Fails with "send failed: …" or "read failed: …".
  virtual Result<std::optional<WebSocketMessage>> receive(const std::stop_token& stop) = 0;

  /// Tries briefly to write what is queued and to say goodbye. Destroying the socket without this
  /// just cuts the connection.
  virtual void close() = 0;
};

/// The address of a WebSocket: its scheme is ws or wss.
Result<Url> parse_websocket_url(std::string_view text);

/// The program's WebSocket client. It verifies certificate and host name, and follows no redirect,
/// so credentials reach only the host that they were meant for. Safe to call from any thread.
class WebSocketClient {
 public:
  /// `ca_file` replaces the system's trusted certificates, unless it is empty.
  explicit WebSocketClient(Path ca_file = {}, Duration silence_limit = 60s)
      : ca_file_(std::move(ca_file)), silence_limit_(silence_limit) {}

  /// Blocks for the name lookup, the connection and both handshakes. The error holds no path,
  /// query or header value.
  Result<std::unique_ptr<WebSocket>> connect(const Url& url, const Headers& headers,
                                             Instant deadline, const std::stop_token& stop) const;

 private:
  Path ca_file_;
  Duration silence_limit_;
};

}  // namespace dorsk::net
