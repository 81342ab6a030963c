#pragma once

#include <optional>
#include <string>
#include <string_view>

// Reading what the browser brings back from the sign-in page, by either way.

namespace dorsk::auth {

/// For a code and for a state.
inline constexpr std::size_t kMaxCallbackValueSize = 512;

struct LoopbackVerdict {
  std::string_view status_line;
  std::optional<std::string> code;  ///< Only of a callback that carries the expected state.
};

/// `head` is as much of an HTTP request's head as has arrived.
LoopbackVerdict judge_loopback_request(std::string_view head, std::string_view expected_state);

struct SignInCallback {
  std::string code;
  std::string state;
};

/// None unless `url` is tallowick://auth/callback with exactly one code and one state.
std::optional<SignInCallback> parse_deep_link(std::string_view url);

}  // namespace dorsk::auth
