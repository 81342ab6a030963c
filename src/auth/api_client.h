#pragma once

#include "auth/account.h"
#include "frontend/command_error.h"

namespace dorsk::auth {

/// Why an authorised request has no answer.
enum class ApiFailure {
  Unreachable,
  TimedOut,
  RefreshUnavailable,  ///< The token was refused, and a refresh may succeed later.
  SessionOver,         ///< The token was refused, and there is no new one.
  SessionUnreadable,
  AccountChanged,  ///< Signed out, or in as someone else, before the request could be repeated.
};

inline bool is_transport_failure(ApiFailure failure) {
  return failure == ApiFailure::Unreachable || failure == ApiFailure::TimedOut;
}

struct RefreshRule {
  std::optional<Duration> time_limit;
  /// A 401 with this error type is final: a fresh token would get the same.
  std::optional<std::string> final_error_type;
};

/// Sends `request` as the account of `context`. When its token is refused, refreshes it once and,
/// if the account is still the same, sends once more; a second 401 is an answer like any other.
Result<ApiAnswer, ApiFailure> send_authorised(Account& account, const ApiContext& context,
                                              const ApiRequest& request,
                                              const RefreshRule& rule = {});

// What follows serves the commands that pass the server's answer on and fail with a CommandError.

CommandError not_signed_in_error();

/// The signed-in account's key.
CommandResult<std::string> signed_in_account_key(const Account& account);

/// The answer to `request`, sent as the signed-in account; null for a 204. With `expected_key`,
/// nothing is sent as any other account. Connecting may take 5 s at most. Never panics.
CommandResult<> api_request(Account& account, ApiRequest request,
                            const std::optional<std::string>& expected_key = {});

}  // namespace dorsk::auth
