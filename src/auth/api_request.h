#pragma once

#include <variant>

#include "dorsk/base/json_reader.h"
#include "dorsk/net/http.h"

namespace dorsk::auth {

struct RawBody {
  std::string content_type;
  net::HttpBody bytes;
};

/// One request to the account server.
struct ApiRequest {
  std::string method = "GET";
  std::string path;  ///< With its query; begins with "/".
  std::variant<std::monostate, Json, RawBody> body;
  Duration timeout = 10s;  ///< For the whole exchange.
  Duration connect_timeout = 30s;
};

/// Whether an id can go into a path as it is: ASCII letters, digits, "-" and "_", at least one.
bool is_path_segment(std::string_view id);

struct ApiAnswer {
  enum class Reading { Complete, Empty, Failed };

  int status = 0;
  /// None when it is not one JSON value, or could not be read.
  std::optional<Json> body;
  Reading reading = Reading::Complete;  ///< Of the body.

  bool is_success() const { return status / 100 == 2; }

  /// None unless this is a success with such a body.
  template <class T>
  std::optional<T> body_as() const {
    if (!is_success() || !body) return std::nullopt;
    auto value = from_json<T>(*body);
    if (!value) return std::nullopt;
    return std::move(*value);
  }

  // From {"error": {"type", "message"}}.
  std::optional<std::string> error_type() const;
  std::optional<std::string> error_message() const;
};

/// Sends `request`, with `access_token` as its bearer unless that is empty. Redirects are not
/// followed: one would turn a deletion into a read that looks like its success.
net::HttpResult<ApiAnswer> send_api_request(const net::HttpClient& http,
                                            const std::string& base_url,
                                            const std::string& access_token,
                                            const ApiRequest& request, std::stop_token stop);

}  // namespace dorsk::auth
