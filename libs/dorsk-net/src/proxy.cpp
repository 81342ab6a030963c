/*
 * Turns proxy settings, given as text or found in the environment, into an address and credentials
 * for libcurl. `parse` and `without_proxy_password` share `cut`, so both see the password in the
 * same place.
 */
#include "dorsk/net/proxy.h"

#include "dorsk/base/encoding.h"
#include "dorsk/base/environment.h"
#include "dorsk/base/text.h"
#include "dorsk/net/url.h"

namespace dorsk::net {
namespace {

/// Views into the text, cut at its separators.
struct Pieces {
  std::string_view scheme = "http";
  std::string_view user;
  std::string_view colon_and_password;
  std::string_view host_and_port;
};

Pieces cut(std::string_view text) {
  Pieces pieces;
  // In `h:1` the colon is not followed by two slashes, so it belongs to the port and the scheme
  // stays http.
  if (const std::size_t end = text.find(':'); end != text.npos && text.substr(end, 3) == "://") {
    pieces.scheme = text.substr(0, end);
    text.remove_prefix(end + 3);
  }
  // The last `@` ends the credentials, so a password may contain one: `u:p@w@h:1` gives user `u`,
  // `:p@w` and host `h:1`. In `u@h:1` the first colon comes after the `@`, and the minimum keeps
  // it out of the user.
  if (const std::size_t at = text.rfind('@'); at != text.npos) {
    pieces.user = text.substr(0, std::min(at, text.find(':')));
    pieces.colon_and_password = text.substr(pieces.user.size(), at - pieces.user.size());
    text.remove_prefix(at + 1);
  }
  pieces.host_and_port = text;
  return pieces;
}

/// With SOCKS5 the proxy resolves names: where a proxy is needed, local answers are often wrong.
Result<std::string_view> curl_scheme(std::string_view scheme) {
  if (scheme == "http" || scheme == "socks4" || scheme == "socks4a") return scheme;
  if (scheme == "socks" || scheme == "socks5" || scheme == "socks5h") return "socks5h";
  return fail("the scheme must be http, socks, socks4, socks4a or socks5");
}

}  // namespace

Result<Proxy> Proxy::parse(std::string_view text) {
  const Pieces pieces = cut(trim_end(text, '/'));
  const std::string_view scheme = TRY(curl_scheme(pieces.scheme));
  const auto url = Url::parse(fmt::format("{}://{}", scheme, pieces.host_and_port));
  if (!url || pieces.host_and_port.find_first_of("/?#") != text.npos) {
    return fail("expected a host and an optional port");
  }
  constexpr std::uint16_t kSocksPort = 1080;
  const std::string_view password = pieces.colon_and_password;
  // `url->port` is 0 for the SOCKS schemes when none is given, while http already has 80 from
  // `Url::parse`. The credentials are decoded after cutting, so an escaped `@` or colon does not
  // act as a separator.
  return Proxy{fmt::format("{}://{}:{}", scheme, url->host, url->port ? url->port : kSocksPort),
               percent_decode(pieces.user),
               percent_decode(password.substr(password.empty() ? 0 : 1))};
}

Proxy Proxy::from_environment() {
  for (const char* name :
       {"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy"}) {
    // The first variable that parses wins, and one that does not is passed over.
    if (auto proxy = parse(trim(env_var(name).value_or("")))) return *proxy;
  }
  return {};
}

std::string without_proxy_password(std::string_view text) {
  const std::string_view secret = cut(text).colon_and_password;
  if (secret.empty()) return std::string(text);
  // The view points into `text`, so the pointer difference is its offset. The colon goes too:
  // `u:p@h` becomes `u@h`.
  return std::string(text).erase(secret.data() - text.data(), secret.size());
}

}  // namespace dorsk::net
