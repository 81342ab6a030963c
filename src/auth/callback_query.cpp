/*
 * Extracts the sign-in code from what the browser brings back. Both entry points decode through
 * query_values but differ in strictness: judge_loopback_request takes the last of repeated values
 * and compares the state itself, while parse_deep_link refuses repeats and hands the state to its
 * caller for comparison.
 */
#include "auth/callback_query.h"

#include "dorsk/base/crypto.h"
#include "dorsk/base/encoding.h"
#include "dorsk/base/text.h"

namespace dorsk::auth {
namespace {

/// The form-decoded values of every pair called `name`, leaving out those that are not UTF-8.
std::vector<std::string> query_values(std::string_view query, std::string_view name) {
  std::vector<std::string> values;
  for (const std::string_view pair : split(query, '&')) {
    const std::size_t equals = pair.find('=');
    if (pair.substr(0, equals) != name) continue;
    const std::string_view encoded = equals == pair.npos ? "" : pair.substr(equals + 1);
    // The plus signs are replaced first, so that an encoded one survives: "a+b%2Bc" becomes "a
    // b+c".
    std::string value = percent_decode(replace_all(encoded, "+", " "));
    if (is_valid_utf8(value)) values.push_back(std::move(value));
  }
  return values;
}

std::optional<std::string> only_value(std::string_view query, std::string_view name) {
  auto values = query_values(query, name);
  // The size is in bytes after decoding: 512 pass, 513 do not.
  if (values.size() != 1 || values[0].empty() || values[0].size() > kMaxCallbackValueSize) {
    return std::nullopt;
  }
  return std::move(values[0]);
}

}  // namespace

LoopbackVerdict judge_loopback_request(std::string_view head, std::string_view expected_state) {
  constexpr std::string_view kNotFound = "404 Not Found";
  const auto words = split_white_space(head.substr(0, head.find('\n')));
  if (words.size() < 2) return {kNotFound};
  // Answers a browser's preflight before the path is looked at. It carries no code, so the
  // listener goes on waiting for the real request.
  if (words[0] == "OPTIONS") return {"204 No Content"};
  constexpr std::string_view kPath = "/callback?";
  if (words[0] != "GET" || !words[1].starts_with(kPath)) return {kNotFound};

  const std::string_view query = words[1].substr(kPath.size());
  const auto codes = query_values(query, "code");
  const auto states = query_values(query, "state");
  if (codes.empty() || states.empty() || codes.back().empty() ||
      std::max(codes.back().size(), states.back().size()) > kMaxCallbackValueSize) {
    return {kNotFound};
  }
  if (!equals_in_constant_time(states.back(), expected_state)) return {"400 Bad Request"};
  return {"200 OK", codes.back()};
}

std::optional<SignInCallback> parse_deep_link(std::string_view url) {
  constexpr std::string_view kScheme = "tallowick";
  constexpr std::string_view kPlace = "://auth/callback?";
  // The scheme may be in any case; the rest has to match exactly. A URL shorter than the scheme
  // fails here, so remove_prefix never cuts more than there is.
  if (!equals_ignoring_ascii_case(url.substr(0, kScheme.size()), kScheme)) return std::nullopt;
  url.remove_prefix(kScheme.size());
  if (!url.starts_with(kPlace) || contains(url, '#')) return std::nullopt;
  url.remove_prefix(kPlace.size());

  auto code = only_value(url, "code");
  auto state = only_value(url, "state");
  if (!code || !state) return std::nullopt;
  return SignInCallback{std::move(*code), std::move(*state)};
}

}  // namespace dorsk::auth
