#include "auth/account_status.h"

namespace dorsk::auth {
namespace {

constexpr Duration kRequestLimit = 10s;

bool same_sign_in(const Session& a, const Session& b) {
  const auto same_claim = [&](auto read) {
    const auto claim = read(a.tokens.access);
    return claim && claim == read(b.tokens.access);
  };
  return a.region == b.region && same_claim(jwt_subject) && same_claim(jwt_family_id);
}

}  // namespace

Json to_json(const AccountStatus& status) {
  const auto& session = status.session;
  return Json::object({{"authenticated", session.has_value()},
                       {"email", session ? Json(session->email) : Json()},
                       {"email_verified", session ? Json(session->email_verified) : Json()},
                       {"offline", status.offline},
                       {"region", session ? session->region : status.region},
                       {"session_expired", status.session_expired}});
}

Result<AccountStatus> AccountStatusCheck::local() const {
  auto session = TRY(account_.sessions().load_session());
  return AccountStatus{std::move(session), account_.selected_region()};
}

Result<AccountStatus> AccountStatusCheck::online() {
  const std::uint64_t ticket = ++tickets_;
  AccountStatus status = TRY(local());
  if (!status.session) return status;
  const auto base_url = account_.api_base_url(status.session->region);
  if (!base_url) {
    status.offline = true;
    return status;
  }
  const Check check{ticket, *status.session, *base_url};
  if (auto answered = ask_server(check, check.session.tokens.access)) return std::move(*answered);
  return refresh_and_retry(check);
}

Result<AccountStatus> AccountStatusCheck::refresh_and_retry(const Check& check) {
  auto token = account_.refresh_session(check.session.tokens.access, kRequestLimit);
  if (!token) {
    const RefreshError error = token.error();
    switch (error.kind) {
      case RefreshError::Kind::Unreadable: return fail(error.detail);
      case RefreshError::Kind::SignedOut: return status_after_failure(check, false);
      case RefreshError::Kind::Transient: return status_after_failure(check, true);
      case RefreshError::Kind::Refused:
        return discard_refused_session(check, check.session.tokens.refresh);
      case RefreshError::Kind::NotStored:
        token = error.detail;  // Good for this check all the same.
    }
  }
  const auto stored = TRY(account_.sessions().load_session());
  if (!stored || !same_sign_in(*stored, check.session)) return status_after_failure(check, false);
  if (auto answered = ask_server(check, *token)) return std::move(*answered);
  if (stored->tokens.access != *token) return status_after_failure(check, false);
  return discard_refused_session(check, stored->tokens.refresh);
}

std::optional<Result<AccountStatus>> AccountStatusCheck::ask_server(const Check& check,
                                                                    const std::string& token) {
  const auto answer =
      account_.send(check.base_url, token, {.path = "/auth/me", .timeout = kRequestLimit});
  if (answer && answer->status == 401) return std::nullopt;
  if (answer && answer->is_success() && answer->body) {
    if (const auto verified = (*answer->body)["email_verified"].as_bool()) {
      return apply_account_answer(check, *verified);
    }
  }
  return status_after_failure(check, true);
}

Result<AccountStatus> AccountStatusCheck::apply_account_answer(const Check& check,
                                                               bool email_verified) {
  const auto lock = account_.sessions().lock_session();
  auto stored = TRY(account_.sessions().load_session());
  if (stored && same_sign_in(*stored, check.session) && check.ticket > last_applied_ticket_) {
    if (std::exchange(stored->email_verified, email_verified) != email_verified) {
      TRY(account_.sessions().store_session(*stored));
    }
    last_applied_ticket_ = check.ticket;
  }
  return AccountStatus{std::move(stored), check.session.region};
}

Result<AccountStatus> AccountStatusCheck::discard_refused_session(const Check& check,
                                                                  const std::string& refresh) {
  SessionStore& sessions = account_.sessions();
  const auto lock = sessions.lock_for_change();
  const auto stored = TRY(sessions.load_session());
  if (stored && stored->tokens.refresh == refresh && sessions.delete_session()) {
    return AccountStatus{.region = check.session.region, .session_expired = true};
  }
  return AccountStatus{stored, check.session.region};
}

/// Of whatever is stored by now, which is offline only if it is the sign-in that was checked.
Result<AccountStatus> AccountStatusCheck::status_after_failure(const Check& check,
                                                               bool offline) const {
  const auto stored = TRY(account_.sessions().load_session());
  const bool unchanged =
      stored && (*stored == check.session || same_sign_in(*stored, check.session));
  return AccountStatus{stored, check.session.region, offline && unchanged};
}

}  // namespace dorsk::auth
