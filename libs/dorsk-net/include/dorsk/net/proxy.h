#pragma once

#include <string>

#include "dorsk/base/result.h"

namespace dorsk::net {

struct Proxy {
  /// "scheme://host:port", without credentials; empty for a direct connection.
  std::string address;
  std::string user;
  std::string password;

  /// Reads "[scheme://][user[:password]@]host[:port]" with the schemes http (the default), socks,
  /// socks4, socks4a and socks5. The error does not quote the text.
  static Result<Proxy> parse(std::string_view text);

  /// The first usable one of the standard proxy variables; else a direct connection.
  static Proxy from_environment();

  bool operator==(const Proxy&) const = default;
};

/// A proxy address as it may be shown or stored. Works on text that does not parse, too.
std::string without_proxy_password(std::string_view text);

}  // namespace dorsk::net
