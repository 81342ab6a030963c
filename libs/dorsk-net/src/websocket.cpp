// The one file that sees Boost.Beast, whose headers are slow to compile.

#include "dorsk/net/websocket.h"

#include <fcntl.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>

#include "dorsk/base/channel.h"
#include "dorsk/base/thread.h"

namespace dorsk::net {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using beast::error_code;
using Endpoints = asio::ip::tcp::resolver::results_type;
using Kind = WebSocketMessage::Kind;
using Options = beast::websocket::stream_base;
using PlainStream = asio::ip::tcp::socket;
using TlsStream = beast::ssl_stream<PlainStream>;

// Bounds the wait for the peer's last words after a failed write, and the whole of `close`.
constexpr Duration kGoodbyeLimit = 250ms;
/// Beast throws at a header of 64 KiB.
constexpr std::size_t kLongestHeaderValue = 60'000;

Instant now() { return std::chrono::steady_clock::now(); }

Failure<const char*> gave_up(const std::stop_token& stop) {
  return {stop.stop_requested() ? "cancelled" : "timed out"};
}

// `[::1]` becomes `::1`, the form that the resolver and the certificate check take. `authority`
// keeps the brackets, because a port may follow.
std::string bare_host(const Url& url) {
  return url.host.starts_with('[') ? url.host.substr(1, url.host.size() - 2) : url.host;
}

// The port is named only when it differs from the scheme's default: `h` for wss on 443, `h:8443`
// for wss on 8443.
std::string authority(const Url& url) {
  const bool usual_port = url.port == (url.scheme == "wss" ? 443 : 80);
  return usual_port ? url.host : fmt::format("{}:{}", url.host, url.port);
}

/// The system's lookup cannot be interrupted, so it runs on a thread that can be left behind.
Result<Endpoints> look_up(const Url& url, Instant deadline, const std::stop_token& stop) {
  const auto answer = std::make_shared<Channel<Result<Endpoints>>>();
  // The lambda owns a copy of the URL and a share of the channel, so both remain valid if this
  // call gives up and the thread runs on.
  Thread lookup("name-lookup", [answer, url](const std::stop_token&) {
    asio::io_context io;
    error_code error;
    auto found =
        asio::ip::tcp::resolver(io).resolve(bare_host(url), std::to_string(url.port), error);
    answer->send(error ? fail("{}: {}", url.host, error.message()) : Result<Endpoints>(found));
  });
  if (auto found = answer->receive_for(deadline - now(), stop)) return std::move(*found);
  lookup.detach();
  return gave_up(stop);
}

Result<asio::ssl::context> trusting(const Path& ca_file) {
  asio::ssl::context context(asio::ssl::context::tls_client);
  SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_2_VERSION);
  context.set_verify_mode(asio::ssl::verify_peer);
  error_code error;
  // A given file is used in place of the system's certificates, not in addition to them.
  if (ca_file.empty()) {
    context.set_default_verify_paths(error);
  } else {
    context.load_verify_file(ca_file, error);
  }
  if (error) return fail("no trusted certificates: {}", error.message());
  return context;
}

/// Runs Beast's asynchronous operations on the caller's thread. Handlers run only inside
/// `run_until`, and those still waiting are destroyed, uncalled, with `io_`.
template <class Stream>
class BeastSocket final : public WebSocket {
 public:
  /// A TLS stream takes its context.
  explicit BeastSocket(Duration silence_limit, auto&... context) : socket_(io_, context...) {
    // Opening and closing have deadlines of their own here, so Beast's handshake timeout is off.
    // With pings enabled, Beast probes a quiet peer halfway through the silence limit and fails
    // the connection if nothing arrives by its end.
    socket_.set_option(Options::timeout{Options::none(), silence_limit, true});
    socket_.auto_fragment(false);
  }

  // Name lookup, TCP connection, TLS handshake where the stream has one, and upgrade run in this
  // order against one shared deadline. The first to fail ends the attempt.
  Result<> open(const Url& url, const Headers& headers, Instant deadline,
                const std::stop_token& stop) {
    const Endpoints endpoints = TRY(look_up(url, deadline, stop));
    PlainStream& tcp = beast::get_lowest_layer(socket_);
    asio::async_connect(tcp, endpoints, step_handler());
    TRY(await_step(deadline, stop));
    // Keeps programs started by this process from inheriting the connection.
    fcntl(tcp.native_handle(), F_SETFD, FD_CLOEXEC);
    error_code ignored;
    // Small messages go out at once instead of waiting to be combined. A failure here costs only
    // some delay, so it is ignored.
    tcp.set_option(asio::ip::tcp::no_delay(true), ignored);

    if constexpr (std::is_same_v<Stream, TlsStream>) TRY(secure(bare_host(url), deadline, stop));
    return upgrade(url, headers, deadline, stop);
  }

  void send(WebSocketMessage message) override {
    outgoing_.push_back(std::move(message));
    // A size of 1 means no write was under way, so this one starts it. Otherwise the handler in
    // `write_next` gets to the message in turn, which happens while `receive`, `flush` or `close`
    // runs handlers.
    if (outgoing_.size() == 1) write_next();
  }

  Result<> flush(Instant deadline, const std::stop_token& stop) override {
    if (!run_until([&] { return outgoing_.empty() || write_error_; }, deadline, stop)) {
      return gave_up(stop);
    }
    if (write_error_) return fail(write_error_.message());
    return {};
  }

  Result<std::optional<WebSocketMessage>> receive(const std::stop_token& stop) override {
    // A read still pending when an earlier call was stopped is taken up again, since Beast allows
    // one read at a time. Its message is not lost.
    if (!std::exchange(reading_, true)) {
      socket_.async_read(incoming_, [this](error_code error, std::size_t) { read_ = error; });
    }
    run_until([&] { return read_ || write_error_; }, Instant::max(), stop);
    // What the peer said before it hung up usually tells why.
    if (write_error_) run_until([&] { return read_.has_value(); }, now() + kGoodbyeLimit, {});

    const std::optional<error_code> read = std::exchange(read_, std::nullopt);
    // Stays true only if the read is still pending.
    reading_ = !read;
    if (read && !*read) return take_message();
    if (read == beast::websocket::error::closed) return close_message();
    // A write that was merely aborted says little about the cause, so the read's error is reported
    // instead if there is one.
    if (write_error_ && (!read || write_error_ != asio::error::operation_aborted)) {
      return fail("send failed: {}", write_error_.message());
    }
    if (read) return fail("read failed: {}", read->message());
    // Reached when the stop came before a message or an error.
    return std::nullopt;
  }

  void close() override {
    // One deadline covers both sending the queued messages and the closing handshake. If the queue
    // cannot be sent in that time, the handshake is skipped.
    const Instant deadline = now() + kGoodbyeLimit;
    if (!socket_.is_open() || !flush(deadline, {})) return;
    socket_.async_close(beast::websocket::close_reason(), step_handler());
    (void)await_step(deadline, {});
  }

 private:
  /// False when the deadline or the stop came first. Work that is ready gets done even then.
  bool run_until(const std::function<bool()>& done, Instant deadline, const std::stop_token& stop) {
    // The stop may come from another thread, so the callback touches nothing but the context: the
    // empty handler makes `run_one_until` return, and the loop then sees the stop.
    const std::stop_callback wake_up(stop, [this] { asio::post(io_, [] {}); });
    while (!done()) {
      if (io_.poll_one() > 0) continue;
      if (stop.stop_requested() || now() >= deadline) return false;
      io_.run_one_until(deadline);
    }
    return true;
  }

  // Clears the previous outcome, so one step must be finished before the next begins. The trailing
  // parameters absorb what some operations pass besides the error, such as the connected endpoint.
  auto step_handler() {
    step_.reset();
    return [this](error_code error, auto&&...) { step_ = error; };
  }

  Result<> await_step(Instant deadline, const std::stop_token& stop) {
    if (!run_until([&] { return step_.has_value(); }, deadline, stop)) return gave_up(stop);
    if (*step_) return fail(step_->message());
    return {};
  }

  Result<> secure(const std::string& host, Instant deadline, const std::stop_token& stop) {
    SSL* tls = socket_.next_layer().native_handle();
    // Must be settled before the handshake. An IP address is checked against the addresses in the
    // certificate. A name is checked against its names and also sent to the server, which may need
    // it to choose a certificate; that TLS extension does not admit addresses.
    const bool is_address = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(tls), host.c_str()) == 1;
    if (!is_address && (SSL_set1_host(tls, host.c_str()) != 1 ||
                        SSL_set_tlsext_host_name(tls, host.c_str()) != 1)) {
      return fail("invalid host name");
    }
    socket_.next_layer().async_handshake(asio::ssl::stream_base::client, step_handler());
    return await_step(deadline, stop);
  }

  Result<> upgrade(const Url& url, const Headers& headers, Instant deadline,
                   const std::stop_token& stop) {
    // Beast calls this while it builds the request, so the headers are captured by value. `set`
    // replaces a field of the same name, so of two equal names the later one remains.
    socket_.set_option(Options::decorator([headers](beast::websocket::request_type& request) {
      for (const auto& [name, value] : headers) request.set(name, value);
    }));

    const std::string target = url.query.empty() ? url.path : url.path + '?' + url.query;
    socket_.async_handshake(response_, authority(url), target, step_handler());
    Result<> upgraded = await_step(deadline, stop);
    // `step_` still holds the outcome after `await_step`. If the server declined, its status says
    // more than Beast's message, for example `HTTP 403`.
    if (step_ == beast::websocket::error::upgrade_declined) {
      return fail("HTTP {}", response_.result_int());
    }
    return upgraded;
  }

  void write_next() {
    // The flag applies to the next message written, so it is set anew before each one.
    socket_.binary(outgoing_.front().kind == Kind::Binary);
    // The buffer refers to the queued message itself. Appending to a deque leaves references to
    // its elements valid, so `send` may queue more during the write.
    socket_.async_write(asio::buffer(outgoing_.front().data),
                        [this](error_code error, std::size_t) {
                          write_error_ = error;
                          // The failed message stays at the front, so the queue does not become
                          // empty and `send` starts no further write.
                          if (error) return;
                          outgoing_.pop_front();
                          if (!outgoing_.empty()) write_next();
                        });
  }

  WebSocketMessage take_message() {
    WebSocketMessage message{socket_.got_binary() ? Kind::Binary : Kind::Text,
                             beast::buffers_to_string(incoming_.data())};
    // Reads append to the buffer, so without this the next message would begin with the text of
    // this one.
    incoming_.clear();
    return message;
  }

  // Code 1000 with the reason `bye` gives `1000 bye`; a code of 0 means that the peer's close
  // frame carried none.
  WebSocketMessage close_message() const {
    const auto& [code, reason] = socket_.reason();
    return {Kind::Close, code == 0 ? "none" : fmt::format("{} {}", code, reason.c_str())};
  }

  asio::io_context io_{1};
  // Without this the context would stop as soon as it ran out of work, and `poll_one` and
  // `run_one_until` would then return at once without running anything.
  asio::executor_work_guard<asio::io_context::executor_type> keep_running_{io_.get_executor()};
  beast::websocket::stream<Stream, false> socket_;

  beast::websocket::response_type response_;
  std::optional<error_code> step_;  ///< The outcome of the step of opening or closing.

  std::deque<WebSocketMessage> outgoing_;  ///< The first is being written.
  error_code write_error_;

  beast::flat_buffer incoming_;
  bool reading_ = false;
  std::optional<error_code> read_;
};

}  // namespace

Result<Url> parse_websocket_url(std::string_view text) {
  Url url = TRY(Url::parse(text));
  if (url.scheme != "ws" && url.scheme != "wss") {
    return fail("invalid URL: the scheme must be ws or wss");
  }
  return url;
}

Result<std::unique_ptr<WebSocket>> WebSocketClient::connect(const Url& url, const Headers& headers,
                                                            Instant deadline,
                                                            const std::stop_token& stop) const {
  TRY(check_headers(headers));
  for (const auto& [name, value] : headers) {
    // Checked before connecting, so a value that is too long gives an ordinary error rather than
    // an exception during the upgrade.
    if (value.size() > kLongestHeaderValue) return fail("the value of header {} is too long", name);
  }
  const auto open = [&](auto socket) -> Result<std::unique_ptr<WebSocket>> {
    TRY(socket->open(url, headers, deadline, stop));
    return std::unique_ptr<WebSocket>(std::move(socket));
  };
  if (url.scheme == "ws") return open(std::make_unique<BeastSocket<PlainStream>>(silence_limit_));
  asio::ssl::context context = TRY(trusting(ca_file_));  // The stream keeps a reference of its own.
  return open(std::make_unique<BeastSocket<TlsStream>>(silence_limit_, context));
}

}  // namespace dorsk::net
