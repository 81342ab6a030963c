#include "auth/account_management.h"

#include "auth/api_client.h"
#include "dorsk/base/text.h"

namespace dorsk::auth {
namespace {

constexpr const char* kSessionExpired = "session_expired";

/// A refusal that has a code of its own.
struct Refusal {
  int status;
  std::string_view code;
  bool named_by_server = false;  ///< Only if the answer's error type is `code`.
};

constexpr Refusal kWrongPassword{403, "invalid_password"};

Result<ApiContext> signed_in_context(const Account& account) {
  const auto session = TRY(account.sessions().load_session());
  if (!session) return fail(kSessionExpired);
  auto context = account.context_of(*session);
  if (!context) return fail("server");
  return context;
}

Result<ApiAnswer, ApiFailure> send(Account& account, const ApiContext& context,
                                   const ApiRequest& request) {
  return send_authorised(account, context, request, {.time_limit = request.timeout});
}

Result<> outcome_of(const Result<ApiAnswer, ApiFailure>& answer,
                    std::initializer_list<Refusal> refusals = {}) {
  if (!answer) {
    const bool may_pass =
        is_transport_failure(answer.error()) || answer.error() == ApiFailure::RefreshUnavailable;
    return fail(may_pass ? "network" : kSessionExpired);
  }
  if (answer->is_success()) return {};
  if (answer->status == 401) return fail(kSessionExpired);
  if (answer->status == 429) return fail("rate_limited");
  for (const Refusal& refusal : refusals) {
    if (answer->status != refusal.status) continue;
    if (!refusal.named_by_server || answer->error_type() == refusal.code) return fail(refusal.code);
  }
  return fail("server");
}

/// Whoever has signed in since stays signed in.
Result<> sign_out_deleted_account(Account& account, const AccountIdentity& deleted) {
  const auto lock = account.sessions().lock_for_change();
  const auto session = TRY(account.sessions().load_session());
  if (!session) return {};
  const auto context = account.context_of(*session);
  if (!context || context->identity() != deleted) return {};
  return account.sessions().delete_session();
}

bool is_signed_out_of(const Account& account, const AccountIdentity& identity) {
  return account.sessions().load_session() && account.current_account_identity() != identity;
}

}  // namespace

Result<> forgot_password(const Account& account, std::string_view email) {
  const std::string base_url = TRY(account.api_base_url(TRY(account.current_region())));
  const ApiRequest request{.method = "POST",
                           .path = "/auth/password/forgot",
                           .body = Json::object({{"email", trim(email)}})};
  if (!account.send(base_url, "", request)) return fail("network");
  return {};
}

Result<> change_email(Account& account, std::string_view new_email, const std::string& password) {
  const ApiContext context = TRY(signed_in_context(account));
  const ApiRequest request{
      .method = "POST",
      .path = "/account/email",
      .body = Json::object({{"new_email", trim(new_email)}, {"password", password}})};
  return outcome_of(send(account, context, request),
                    {kWrongPassword, {400, "invalid_email", true}, {400, "same_email", true}});
}

Result<> resend_verification(Account& account) {
  const auto context = TRY(account.session_api_context());
  if (!context) return fail("not_signed_in");
  const auto answer = send(account, *context, {.method = "POST", .path = "/auth/verify/resend"});
  if (!answer && !is_transport_failure(answer.error())) return fail(kSessionExpired);
  return outcome_of(answer);
}

Json to_json(const AccountDeletion& deletion) {
  return Json::object({{"local_data_left", deletion.local_data_left}});
}

Result<AccountDeletion> delete_account(Account& account, BrowserLogin& browser_login,
                                       const std::string& password,
                                       std::span<const LocalDataPurge> purges) {
  const ApiContext context = TRY(signed_in_context(account));
  const auto identity = context.identity();
  if (!identity) return fail("server");
  const ApiRequest request{
      .method = "DELETE", .path = "/account", .body = Json::object({{"password", password}})};
  TRY(outcome_of(send(account, context, request),
                 {kWrongPassword, {409, "ownership_transfer_required", true}}));

  browser_login.cancel_pending_browser_login();
  const auto succeeds = [](const auto& step) { return catch_panic(step).value_or(false); };
  bool clean = succeeds([&] { return sign_out_deleted_account(account, *identity).has_value(); });
  for (const LocalDataPurge& purge : purges) {
    clean &= succeeds([&] { return purge(account_key(*identity)); });
  }
  return AccountDeletion{.local_data_left = !clean || !is_signed_out_of(account, *identity)};
}

}  // namespace dorsk::auth
