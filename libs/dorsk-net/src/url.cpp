/*
 * Parses URLs with libcurl's parser, the library that also carries out the HTTP transfers. Scheme
 * and host are lower-cased and the port is filled in while parsing, so the comparisons need no
 * further normalising.
 */
#include "dorsk/net/url.h"

#include <curl/curl.h>

#include "dorsk/base/numbers.h"
#include "dorsk/base/scope.h"
#include "dorsk/base/text.h"

namespace dorsk::net {
namespace {

std::string part_of(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  curl_url_get(url, part, &text, 0);
  const CHandle<char, curl_free> owner(text);
  return text ? text : "";
}

std::uint16_t default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  return scheme == "https" || scheme == "wss" ? 443 : 0;
}

}  // namespace

Result<Url> Url::parse(std::string_view text) {
  const CHandle<CURLU, curl_url_cleanup> parsed(curl_url());
  // `c_str()` would end at an embedded NUL, and only the part before it would be parsed.
  const CURLUcode status = contains(text, '\0')
                               ? CURLUE_MALFORMED_INPUT
                               : curl_url_set(parsed.get(), CURLUPART_URL,
                                              std::string(text).c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (status != CURLUE_OK) return fail("invalid URL: {}", curl_url_strerror(status));

  Url url{.scheme = to_ascii_lower(part_of(parsed.get(), CURLUPART_SCHEME)),
          .host = to_ascii_lower(part_of(parsed.get(), CURLUPART_HOST)),
          .path = part_of(parsed.get(), CURLUPART_PATH),
          .query = part_of(parsed.get(), CURLUPART_QUERY)};
  // A port in the text wins over the scheme's default. Other schemes get 0, which `Proxy::parse`
  // takes to mean that none was given.
  url.port = parse_u64(part_of(parsed.get(), CURLUPART_PORT)).value_or(default_port(url.scheme));
  if (url.host.empty()) return fail("invalid URL: no host");
  return url;
}

// An https URL with an explicit port 443 matches one without a port, as both hold 443.
bool Url::same_origin(const Url& other) const {
  return scheme == other.scheme && host == other.host && port == other.port;
}

bool Url::is_loopback() const {
  // libcurl returns IPv6 hosts in brackets, so the comparison includes them.
  return host == "localhost" || host == "127.0.0.1" || host == "[::1]";
}

}  // namespace dorsk::net
