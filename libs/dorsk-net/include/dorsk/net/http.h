#pragma once

#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <variant>

#include "dorsk/base/duration.h"
#include "dorsk/base/file.h"
#include "dorsk/net/headers.h"
#include "dorsk/net/proxy.h"

namespace dorsk::net {

struct HttpError {
  enum class Kind {
    Invalid,  ///< The request was refused here and never sent.
    Connect,  ///< No connection, or one that cannot be trusted.
    Timeout,
    Truncated,  ///< The body ended before its announced length.
    TooLarge,
    Stopped,
    Other,
  };

  Kind kind;
  std::string message;  ///< Holds no path, query or header value.
};

template <class T = void>
using HttpResult = Result<T, HttpError>;

/// A request's body as a list of pieces, so that a large upload need not be copied.
class HttpBody {
 public:
  HttpBody() = default;
  HttpBody(std::string bytes) { append(std::move(bytes)); }

  void append(std::string bytes) { pieces_.emplace_back(std::move(bytes)); }
  /// `bytes` must stay alive until the request has been sent.
  void borrow(std::string_view bytes) { pieces_.emplace_back(bytes); }

  std::vector<std::string_view> pieces() const;

 private:
  std::vector<std::variant<std::string, std::string_view>> pieces_;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  Headers headers;
  HttpBody body;
  Duration connect_timeout = 30s;
  /// For the whole exchange, redirects and the response's body included.
  std::optional<Duration> timeout;
  /// How long no byte may move in either direction.
  std::optional<Duration> stall_timeout;
  /// With 0, a redirect is handed to the caller like any other response.
  int max_redirects = 5;
  /// None follows the environment's proxy settings, except to the loopback interface.
  std::optional<Proxy> proxy;
  /// Wakes any wait for this request or for its response's body.
  std::stop_token stop;
};

class Transfer;
class ConnectionPool;

/// A response whose body is still to be read. Dropping it abandons the rest.
class HttpResponse {
 public:
  explicit HttpResponse(std::unique_ptr<Transfer> transfer);
  HttpResponse(HttpResponse&&) noexcept;
  HttpResponse& operator=(HttpResponse&&) noexcept;
  ~HttpResponse();

  int status() const;
  bool is_success() const { return status() / 100 == 2; }
  /// Where the response came from, after redirects.
  const std::string& url() const;
  std::optional<std::string_view> header(std::string_view name) const;

  /// Waits for the next bytes of the body, valid until the next call; empty at its end. The bytes
  /// that arrived before a failure are all delivered first.
  HttpResult<std::string_view> read();

  /// Bounds the body to `limit` bytes; call it before the first read. An announced length above
  /// the limit fails at once, and a body that grows past it fails the read that would cross it,
  /// both with `TooLarge`: what lies beyond the limit is never handed over.
  HttpResult<> limit_body(std::uint64_t limit);

  static constexpr std::size_t kDefaultBodyLimit = std::size_t{256} * 1024 * 1024;
  HttpResult<std::string> read_all(std::size_t limit = kDefaultBodyLimit);

 private:
  std::unique_ptr<Transfer> transfer_;
  std::optional<std::uint64_t> body_limit_;
  std::uint64_t body_read_ = 0;
};

/// The program's HTTP client. It verifies certificate and host name, never follows a redirect
/// from https to http, and takes neither the caller's credentials nor a body to another origin.
/// Copies share their open connections. Safe to call from any thread.
class HttpClient {
 public:
  /// `ca_file` replaces the system's trusted certificates, unless it is empty.
  explicit HttpClient(Path ca_file = {});

  /// Blocks until the response's headers have arrived. An error status is not a failure.
  HttpResult<HttpResponse> send(const HttpRequest& request) const;

 private:
  std::shared_ptr<ConnectionPool> pool_;
};

}  // namespace dorsk::net
