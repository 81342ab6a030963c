/*
 * Opens a realtime connection and runs a streaming session over it. spawn_realtime_session
 * connects and writes the set-up message before it returns; the session then passes commands to a
 * SocketWorker and applies the worker's events to a PendingTranscript on the caller's thread.
 * Utterance pauses are measured on the configured clock, while waits on the socket and the event
 * channel use real time, with limits converted by to_real.
 */
#include "dorsk/audio/dsp.h"
#include "dorsk/base/log.h"
#include "dorsk/base/text.h"
#include "dorsk/core/pcm.h"
#include "realtime/pending_transcript.h"
#include "realtime/socket_worker.h"

namespace dorsk::cloud {
namespace {

using Command = RealtimeCommand::Kind;

constexpr Duration kConnectLimit = 15s;
constexpr Duration kLastWordsLimit = 3s;

Instant real_now() { return std::chrono::steady_clock::now(); }

class RealtimeSession final : public StreamingSession {
 public:
  RealtimeSession(SocketWorker::Config config, SocketWorker::Socket socket, ErrorCallback on_error)
      : rate_(config.dialect.sample_rate),
        rule_(config.dialect.flush_rule),
        clock_(config.clock),
        on_error_(std::move(on_error)),
        worker_(std::move(config), std::move(socket)) {}

  // Empty samples send nothing but still collect events and let a pause end the utterance, so a
  // caller can use them to poll.
  StreamUpdate feed(std::uint32_t rate, SampleView samples) override {
    if (!samples.empty()) worker_.send({Command::Audio, to_pcm(rate, samples)});
    apply_waiting_events();
    return pending_.next_update(clock_->now());
  }

  std::uint32_t sample_rate() const override { return rate_; }
  // Clears received text only; the connection and the worker carry on.
  void reset() override { pending_ = PendingTranscript(rule_); }
  void send_text(std::string_view text) override {
    worker_.send({Command::Text, std::string(text)});
  }
  void request_response() override { worker_.send({Command::RequestResponse}); }

  std::optional<StreamUpdate> finish() override {
    // Applied before the wait, so that an utterance which had already ended does not cut it short.
    apply_waiting_events();
    worker_.send({Command::Finish});
    const Instant deadline = real_now() + clock_->to_real(kLastWordsLimit);
    while (real_now() < deadline) {
      const auto event = worker_.events().receive_for(deadline - real_now());
      // Ends the wait when nothing more comes or an utterance finishes. Under AfterQuiet apply
      // returns true only for a failure, so the wait can last the full limit.
      if (!event || apply(*event)) break;
    }
    apply_waiting_events();
    return pending_.take_rest();
  }

 private:
  std::string to_pcm(std::uint32_t rate, SampleView samples) const {
    std::string pcm;
    // A rate of 0 means that the samples are already at the session's rate.
    if (rate == 0 || rate == rate_) {
      append_truncated_pcm16(pcm, samples);
    } else {
      append_truncated_pcm16(pcm, audio::resample_linear(samples, rate, rate_));
    }
    return pcm;
  }

  void apply_waiting_events() {
    while (const auto event = worker_.events().try_receive()) apply(*event);
  }

  bool apply(const RealtimeEvent& event) {
    if (event.kind == RealtimeEvent::Kind::Failed || event.kind == RealtimeEvent::Kind::Error) {
      print_diagnostic("dorsk: OpenAI Realtime error: {}", event.text);
      on_error_(event.text);
    }
    return pending_.apply(event, clock_->now());
  }

  const std::uint32_t rate_;
  const FlushRule rule_;
  const std::shared_ptr<const Clock> clock_;
  const ErrorCallback on_error_;
  PendingTranscript pending_{rule_};
  // Declared last: the members above copy from config before it is moved in here, and the worker
  // is destroyed before them.
  SocketWorker worker_;
};

CoreResult<Dialect> dialect_of(const RealtimeConfig& config) {
  using enum models::RealtimeProtocol;
  switch (config.protocol) {
    case OpenAiRealtime: return openai_dialect(config);
    case Speechmatics: return speechmatics_dialect(config);
    case GeminiLive: return gemini_dialect(config);
    case DashScopeRealtime: break;
  }
  return engine_failure("live streaming isn't wired for DashScopeRealtime yet");
}

// The returned function keeps a view of the stage name, which must outlive it; the callers pass
// literals.
auto at_stage(std::string_view stage) {
  return [stage](const std::string& cause) {
    return engine_failure("OpenAI realtime {}: {}", stage, cause).error;
  };
}

/// An open socket to which the set-up message has been written.
CoreResult<SocketWorker::Socket> connect_realtime_socket(const Network& network,
                                                         const Dialect& dialect,
                                                         const std::stop_token& stop) {
  // One deadline covers both connecting and writing the set-up message.
  const Instant deadline = real_now() + network.clock->to_real(kConnectLimit);
  const net::Url url =
      TRY(net::parse_websocket_url(dialect.url).map_error(at_stage("bad realtime url")));
  const net::Headers headers{dialect.authorisation};
  TRY(net::check_headers(headers).map_error(at_stage("auth header")));
  auto socket =
      TRY(network.sockets.connect(url, headers, deadline, stop).map_error(at_stage("connect")));

  socket->send(json_message(dialect.session_config));
  // Waits for the write, so that a failure is reported here and not later by the worker.
  Result<> configured = socket->flush(deadline, stop);
  // A failure after the deadline is reported as "connect", an earlier one as "session config".
  TRY(configured.map_error(at_stage(real_now() < deadline ? "session config" : "connect")));
  return socket;
}

}  // namespace

CoreResult<std::unique_ptr<StreamingSession>> spawn_realtime_session(const Network& network,
                                                                     RealtimeConfig config,
                                                                     ErrorCallback on_error,
                                                                     const std::stop_token& stop) {
  // Trimmed before dialect_of, which builds the authorisation header from it; the worker gets the
  // same key to remove from diagnostics.
  config.api_key = std::string(trim(config.api_key));
  if (config.api_key.empty()) return engine_failure("the provider needs an API key");
  SocketWorker::Config worker{TRY(dialect_of(config)), config.api_key, network.clock};
  auto socket = TRY(connect_realtime_socket(network, worker.dialect, stop));
  print_diagnostic("dorsk: realtime connected ({})", worker.dialect.label);

  // In the other modes a lost connection ends the session. bind_front stores copies of the network
  // and the dialect, so reconnecting does not depend on this call's arguments, and each new socket
  // gets the set-up message again.
  if (config.mode == RealtimeMode::Assist) {
    worker.reconnect = std::bind_front(connect_realtime_socket, network, worker.dialect);
  }
  return std::make_unique<RealtimeSession>(std::move(worker), std::move(socket),
                                           std::move(on_error));
}

}  // namespace dorsk::cloud
