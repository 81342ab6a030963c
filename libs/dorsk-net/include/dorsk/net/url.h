#pragma once

#include <cstdint>
#include <string>

#include "dorsk/base/result.h"

namespace dorsk::net {

/// An absolute address with a host. Credentials and the fragment are not kept.
struct Url {
  std::string scheme;      ///< Lower case.
  std::string host;        ///< Lower case; an IPv6 address keeps its brackets.
  std::uint16_t port = 0;  ///< The scheme's own (http, https, ws, wss) when none is written.
  std::string path;        ///< Still percent-encoded, like the query.
  std::string query;       ///< Without the "?".

  /// The error does not quote the text, whose query may hold a key.
  static Result<Url> parse(std::string_view text);

  bool same_origin(const Url& other) const;
  bool is_loopback() const;
};

}  // namespace dorsk::net
