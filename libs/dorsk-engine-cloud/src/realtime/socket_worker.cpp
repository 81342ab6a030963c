/*
 * Runs the thread that owns the socket: it encodes queued commands, parses incoming messages and
 * passes events back. One thread does both directions, so a blocked receive must be woken by the
 * doorbell whenever a command or a stop request arrives. A lost connection is retried if
 * config_.reconnect is set; otherwise it becomes a final Error event.
 */
#include "realtime/socket_worker.h"

#include <algorithm>

#include "dorsk/base/log.h"
#include "dorsk/base/scope.h"
#include "redaction.h"

namespace dorsk::cloud {
namespace {

// Waited before each attempt, so one reconnect makes at most five over 15.5 s of waiting.
constexpr Duration kReconnectWaits[] = {500ms, 1s, 2s, 4s, 8s};

bool may_hold_event(const Dialect& dialect, std::string_view message) {
  const auto is_present = [&](std::string_view word) { return contains(message, word); };
  return dialect.keywords.empty() || std::ranges::any_of(dialect.keywords, is_present);
}

/// The name that the protocol gives a message. Its content is the conversation, so only this may
/// go into diagnostics.
std::string_view type_of(const Json& message) {
  if (const auto type = message["type"].as_string()) return *type;
  if (const auto type = message["message"].as_string()) return *type;
  return message.members().empty() ? std::string_view() : message.members().front().first;
}

}  // namespace

SocketWorker::SocketWorker(Config config, Socket socket)
    : config_(std::move(config)),
      socket_(std::move(socket)),
      thread_("realtime-socket", [this](const std::stop_token& stop) { run(stop); }) {}

void SocketWorker::send(RealtimeCommand command) {
  if (commands_.send(std::move(command))) ring_doorbell();
}

void SocketWorker::run(const std::stop_token& stop) {
  const std::stop_callback wake_up(stop, [this] { ring_doorbell(); });
  // Closes the channels on every way out, so that a session waiting for events does not wait for a
  // finished thread.
  const ScopeExit close_channels([this] {
    commands_.close();
    events_.close();
  });
  Result<> outcome = exchange_messages(stop);
  while (!outcome && config_.reconnect && reconnect(stop)) outcome = exchange_messages(stop);
  // Success means that a stop was requested. After a failure socket_ may be null, since reconnect
  // drops it first.
  if (outcome) {
    socket_->close();
  } else {
    events_.send({RealtimeEvent::Kind::Error, outcome.error()});
  }
  socket_.reset();
}

Result<> SocketWorker::exchange_messages(const std::stop_token& stop) {
  for (;;) {
    // Fitted before looking for work, so that no ring is missed.
    const std::stop_source doorbell;
    // A stop_source fires only once, so each round needs a new one. A command queued after the
    // loop below has drained the queue rings this one, and receive returns.
    doorbell_.set(doorbell);
    // Checked after the doorbell is set: the stop callback runs once and may have rung the
    // previous one.
    if (stop.stop_requested()) return {};
    while (auto command = commands_.try_receive()) {
      if (auto message = config_.dialect.encode(std::move(*command)))
        socket_->send(std::move(*message));
    }
    if (const auto message = TRY(socket_->receive(doorbell.get_token()))) TRY(handle(*message));
  }
}

Result<> SocketWorker::handle(const net::WebSocketMessage& message) {
  if (message.kind == net::WebSocketMessage::Kind::Close) {
    print_diagnostic("dorsk: realtime closed: {}", without_key(message.data, config_.api_key));
    // A close counts as a failure, which is what makes run try to reconnect.
    return fail("connection closed");
  }
  // A cheap text search that spares parsing messages without a keyword.
  if (!may_hold_event(config_.dialect, message.data)) return {};
  const auto json = Json::parse(message.data);
  if (!json || contains(type_of(*json), "output_audio.delta")) return {};
  print_diagnostic("dorsk realtime ◀ {}",
                   first_chars(without_key(type_of(*json), config_.api_key), 220));

  using enum RealtimeEvent::Kind;
  RealtimeEvent event = config_.dialect.parse_realtime_event(*json);
  // The provider's error text might repeat the key, and the session prints it.
  if (event.kind == Failed || event.kind == Error)
    event.text = without_key(event.text, config_.api_key);
  if (event.kind != Ignored) events_.send(std::move(event));
  return {};
}

bool SocketWorker::reconnect(const std::stop_token& stop) {
  socket_.reset();
  for (const Duration wait : kReconnectWaits) {
    // False when stopped, which ends the attempts. Commands sent meanwhile stay queued for the new
    // connection.
    if (!config_.clock->sleep_for(wait, stop)) break;
    auto socket = config_.reconnect(stop);
    if (socket) {
      print_diagnostic("dorsk: realtime reconnected ({})", config_.dialect.label);
      socket_ = std::move(*socket);
      return true;
    }
    print_diagnostic("dorsk: realtime reconnect attempt failed: {}",
                     format_core_error(socket.error()));
  }
  return false;
}

}  // namespace dorsk::cloud
