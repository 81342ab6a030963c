#include "auth/api_client.h"

namespace dorsk::auth {
namespace {

constexpr Duration kConnectLimit = 5s;

Result<ApiAnswer, ApiFailure> send_once(const Account& account, const ApiContext& context,
                                        const ApiRequest& request) {
  auto answer = account.send(context.base_url, context.access_token, request);
  if (answer) return std::move(*answer);
  const bool timed_out = answer.error().kind == net::HttpError::Kind::Timeout;
  return fail(timed_out ? ApiFailure::TimedOut : ApiFailure::Unreachable);
}

bool calls_for_refresh(const ApiAnswer& answer, const RefreshRule& rule) {
  return answer.status == 401 &&
         (!rule.final_error_type || answer.error_type() != rule.final_error_type);
}

Result<ApiContext, ApiFailure> refreshed_context(Account& account, const ApiContext& context,
                                                 std::optional<Duration> limit) {
  if (const auto refreshed = account.refresh_session(context.access_token, limit); !refreshed) {
    const bool transient = refreshed.error().kind == RefreshError::Kind::Transient;
    return fail(transient ? ApiFailure::RefreshUnavailable : ApiFailure::SessionOver);
  }
  auto fresh = account.session_api_context();
  if (!fresh) return fail(ApiFailure::SessionUnreadable);
  if (!*fresh || !(*fresh)->same_account(context)) return fail(ApiFailure::AccountChanged);
  return std::move(**fresh);
}

CommandError session_unavailable_error() { return {"session_unavailable", "Сессия недоступна"}; }

CommandError to_command_error(ApiFailure failure) {
  if (failure == ApiFailure::Unreachable) return {"network_error", "Сервер недоступен"};
  if (failure == ApiFailure::TimedOut) return {"timeout", "Сервер не ответил вовремя"};
  if (failure == ApiFailure::SessionUnreadable) return session_unavailable_error();
  return not_signed_in_error();
}

CommandResult<> to_command_result(const ApiAnswer& answer) {
  if (answer.status >= 400) {
    return fail(CommandError{answer.error_type().value_or("http_error"),
                             answer.error_message().value_or(""),
                             static_cast<std::uint16_t>(answer.status)});
  }
  if (answer.status == 204) return Json();
  if (answer.is_success() && answer.body) return answer.body->sorted();
  return fail(CommandError{"bad_response", "Сервер вернул некорректный ответ"});
}

CommandResult<ApiContext> request_context(const Account& account) {
  auto context = account.session_api_context();
  if (!context) return fail(session_unavailable_error());
  if (!*context) return fail(not_signed_in_error());
  return std::move(**context);
}

CommandResult<std::string> account_key_of(const ApiContext& context) {
  const auto identity = context.identity();
  if (!identity) return fail(not_signed_in_error());
  return account_key(*identity);
}

}  // namespace

Result<ApiAnswer, ApiFailure> send_authorised(Account& account, const ApiContext& context,
                                              const ApiRequest& request, const RefreshRule& rule) {
  ApiAnswer answer = TRY(send_once(account, context, request));
  if (!calls_for_refresh(answer, rule)) return answer;
  return send_once(account, TRY(refreshed_context(account, context, rule.time_limit)), request);
}

CommandError not_signed_in_error() { return {"not_signed_in", kSignInRequired, 401}; }

CommandResult<std::string> signed_in_account_key(const Account& account) {
  return account_key_of(TRY(request_context(account)));
}

CommandResult<> api_request(Account& account, ApiRequest request,
                            const std::optional<std::string>& expected_key) {
  request.connect_timeout = kConnectLimit;
  return fail_on_panic(internal_error(), [&]() -> CommandResult<> {
    const ApiContext context = TRY(request_context(account));
    const std::string key = TRY(account_key_of(context));
    if (expected_key && key != *expected_key) return fail(not_signed_in_error());
    const RefreshRule rule{.final_error_type = not_signed_in_error().code};
    return to_command_result(
        TRY(send_authorised(account, context, request, rule).map_error(to_command_error)));
  });
}

}  // namespace dorsk::auth
