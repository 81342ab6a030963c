/*
 * Carries out the account commands: password login, registration, logout, refresh, and the
 * snapshots and region list for the front end. auth_login, register_account and auth_logout take
 * the session store's change lock first and keep it through their server requests.
 * sign_in_with_password takes no lock itself and relies on its two callers for it.
 */
#include "auth/password_sign_in.h"

namespace dorsk::auth {
namespace {

net::HttpResult<ApiAnswer> post_json(const Account& account, const std::string& base_url,
                                     std::string path, Json body) {
  // The empty argument stands where auth_logout passes an access token. The callers hold the
  // session lock meanwhile, hence a timeout from locked_request_limit in place of the default 10
  // seconds.
  return account.send(base_url, "",
                      {.method = "POST",
                       .path = std::move(path),
                       .body = std::move(body),
                       .timeout = account.locked_request_limit()});
}

Result<TokenPair> tokens_from(const net::HttpResult<ApiAnswer>& answer) {
  // A server error is put together with no answer at all: 503 gives "network". The cases go from
  // the special to the general, so 429 has to come before is_success.
  if (!answer || answer->status / 100 == 5) return fail("network");
  if (answer->status == 429) {
    return fail("Слишком много попыток входа. Подождите несколько минут и попробуйте снова.");
  }
  if (!answer->is_success()) return fail("Ошибка запроса авторизации");
  auto tokens = answer->body_as<TokenPair>();
  if (!tokens) return fail("Сервер вернул некорректный ответ авторизации");
  return std::move(*tokens);
}

Result<AuthSnapshot> sign_in_with_password(Account& account, Region region,
                                           const Credentials& credentials) {
  const std::string base_url = TRY(account.api_base_url(region));
  const Json body = Json::object({{"email", credentials.email},
                                  {"password", credentials.password},
                                  {"device_name", credentials.device_name}});
  TokenPair tokens = TRY(tokens_from(post_json(account, base_url, "/auth/login", body)));
  Session session{.tokens = std::move(tokens),
                  .email = credentials.email,
                  .device_name = credentials.device_name,
                  .region = region,
                  .email_verified = false};
  // Reached only with usable tokens, so a refused login leaves the stored session as it was.
  TRY(account.sessions().store_session(session));
  return AuthSnapshot{std::move(session)};
}

}  // namespace

Json to_json(const AuthSnapshot& snapshot) {
  const auto& session = snapshot.session;
  // All three keys are present even when signed out, the last two then being null.
  return Json::object({{"authenticated", session.has_value()},
                       {"email", session ? Json(session->email) : Json()},
                       {"expires_at", session ? Json(session->tokens.expires_at) : Json()}});
}

Json to_json(const RegionChoice& choice) {
  return Json::object(
      {{"region", choice.region}, {"available", choice.available}, {"selected", choice.selected}});
}

Result<AuthSnapshot> auth_login(Account& account, const Credentials& credentials) {
  const auto lock = account.sessions().lock_for_change();
  return sign_in_with_password(account, TRY(account.current_region()), credentials);
}

Result<AuthSnapshot> register_account(Account& account, const Credentials& credentials,
                                      const std::string& locale) {
  const auto lock = account.sessions().lock_for_change();
  const Region region = TRY(account.current_region());
  const std::string base_url = TRY(account.api_base_url(region));
  const Json body = Json::object(
      {{"email", credentials.email}, {"password", credentials.password}, {"locale", locale}});
  const auto answer = post_json(account, base_url, "/auth/register", body);
  if (!answer) return fail("Ошибка запроса регистрации");
  if (answer->status == 400) {
    return fail("Эл-почта уже зарегистрирована или пароль короче 8 символов");
  }
  if (!answer->is_success()) return fail("Сервер отклонил регистрацию");
  // The answer to the registration is not used for a session, so a login follows under the same
  // lock and in the same region. If that fails, its error is returned although the server has
  // accepted the registration.
  return sign_in_with_password(account, region, credentials);
}

Result<> auth_logout(Account& account) {
  SessionStore& sessions = account.sessions();
  const auto lock = sessions.lock_for_change();
  const auto session = TRY(sessions.load_session_unless_corrupt());
  if (!session) return sessions.delete_session();

  const auto base_url = account.api_base_url(session->region);
  if (!base_url) {
    // Without a server address nothing can be revoked, so the session is deleted here and the call
    // still fails, to tell the user so. A failed logout can therefore leave the user signed out.
    TRY(sessions.delete_session());
    return fail(
        "Вы вышли на этом устройстве, но сессия на сервере не отозвана: сервер региона недоступен");
  }
  const auto answer = account.send(
      *base_url, session->tokens.access,
      {.method = "POST", .path = "/auth/logout", .timeout = account.locked_request_limit()});
  // The session is kept, because its access token is needed to repeat the logout. On this path,
  // deletion comes only after a status from 200 to 299.
  if (!answer || !answer->is_success()) {
    return fail("Не удалось завершить сессию на сервере; повторите выход");
  }
  return sessions.delete_session();
}

Result<AuthSnapshot> auth_session_snapshot(const Account& account) {
  return AuthSnapshot{TRY(account.sessions().load_session())};
}

Result<AuthSnapshot> auth_refresh(Account& account) {
  // Whatever made the refresh fail, the caller gets kSignInRequired. After a success the snapshot
  // is loaded from the store.
  if (!account.refresh_session("")) return fail(kSignInRequired);
  return auth_session_snapshot(account);
}

Result<std::vector<RegionChoice>> auth_regions(const Account& account) {
  const Region current = TRY(account.current_region());
  std::vector<RegionChoice> choices;
  for (const Region region : {Region::Ru, Region::Global}) {
    // A region without a server address is still listed, with `available` false.
    choices.push_back({region, account.api_base_url(region).has_value(), region == current});
  }
  return choices;
}

}  // namespace dorsk::auth
