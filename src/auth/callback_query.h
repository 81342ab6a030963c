#pragma once

#include <optional>
#include <string>
#include <vector>

// Reading what the browser brings back from the sign-in page, by either way.

namespace dorsk::auth {

/// For a code and for a state.
inline constexpr std::size_t kMaxCallbackValueSize = 512;

/// The form-decoded values of every pair called `name`, leaving out those that are not UTF-8.
std::vector<std::string> query_values(std::string_view query, std::string_view name);

struct SignInCallback {
  std::string code;
  std::string state;
};

/// None unless `url` is tallowick://auth/callback with exactly one code and one state.
std::optional<SignInCallback> parse_deep_link(std::string_view url);

}  // namespace dorsk::auth
