#pragma once

#include "dorsk/base/channel.h"
#include "dorsk/base/thread.h"
#include "realtime/dialect.h"

namespace dorsk::cloud {

/// The thread that owns a session's socket: it turns commands into messages and messages into
/// events, both in order. It sleeps until there is one or the other.
class SocketWorker {
 public:
  using Socket = std::unique_ptr<net::WebSocket>;

  struct Config {
    Dialect dialect;
    std::string api_key;  ///< Kept out of what is reported.
    std::shared_ptr<const Clock> clock;
    /// Without it, the first failure of the connection is final.
    std::function<CoreResult<Socket>(const std::stop_token&)> reconnect;
  };

  SocketWorker(Config config, Socket socket);

  /// Never waits. Commands pile up during a reconnect, and are discarded after the end.
  void send(RealtimeCommand command);

  /// A lost connection ends with one `Error`; then the channel is closed.
  Channel<RealtimeEvent>& events() { return events_; }

 private:
  void run(const std::stop_token& stop);
  /// Until the stop, or the failure of this connection.
  Result<> exchange_messages(const std::stop_token& stop);
  Result<> handle(const net::WebSocketMessage& message);
  bool reconnect(const std::stop_token& stop);
  void ring_doorbell() { doorbell_.get().request_stop(); }

  const Config config_;
  Socket socket_;
  Channel<RealtimeCommand> commands_;
  Channel<RealtimeEvent> events_;
  /// Interrupts the thread's present wait for a message.
  Guarded<std::stop_source> doorbell_;
  Thread thread_;
};

}  // namespace dorsk::cloud
