#include "auth/account.h"

#include "dorsk/base/settings_file.h"
#include "dorsk/base/text.h"

namespace dorsk::auth {
namespace {

using Kind = RefreshError::Kind;

Failure<RefreshError> refresh_failure(Kind kind, std::string detail = {}) {
  return fail(RefreshError{kind, std::move(detail)});
}

}  // namespace

Account::Account(const Path& data_dir, const Deployment& deployment,
                 std::shared_ptr<platform::Keychain> keychain, net::HttpClient http,
                 Duration locked_request_limit)
    : api_url_global_(deployment.api_url_global),
      api_url_ru_(deployment.api_url_ru),
      http_(std::move(http)),
      locked_request_limit_(locked_request_limit),
      sessions_(data_dir / "session-changed", std::move(keychain)),
      region_path_(data_dir / "region.json"),
      selected_region_(read_json_setting<Region>(region_path_)
                           .value_or(is_blank(api_url_ru_) ? Region::Global : Region::Ru),
                       {"Настройки региона недоступны"}) {
  if (!is_blank(api_url_global_) || !is_blank(api_url_ru_)) (void)sessions_.load_session();
}

Result<std::string> Account::api_base_url(Region region) const {
  const std::string& url = region == Region::Ru ? api_url_ru_ : api_url_global_;
  if (is_blank(url)) return fail("Сервер региона недоступен");
  return std::string(trim_end(url, '/'));
}

Result<Region> Account::current_region(Reading reading) const {
  const auto session = TRY(sessions_.load_session_unless_corrupt(reading));
  return session ? session->region : selected_region();
}

Result<> Account::select_region(Region region) {
  const auto lock = sessions_.lock_for_change();
  if (TRY(sessions_.load_session_unless_corrupt())) return fail("Сначала выйдите из аккаунта");
  TRY(api_base_url(region));
  if (const auto saved = write_file_atomically(region_path_, to_json(region).dump()); !saved) {
    return fail("Не удалось сохранить регион: {}", saved.error().message());
  }
  selected_region_.set(region);
  return {};
}

Result<ApiContext> Account::context_of(const Session& session) const {
  std::string base_url = TRY(api_base_url(session.region));
  return ApiContext{std::move(base_url), session.tokens.access, session.region, session.email};
}

Result<std::optional<ApiContext>> Account::session_api_context() const {
  const auto session = TRY(sessions_.load_session());
  if (!session) return std::nullopt;
  return TRY(context_of(*session));
}

Result<std::optional<AccountIdentity>> Account::read_account_identity(Reading reading) const {
  // A build without servers has no reason to make the user unlock the keychain.
  if (is_blank(api_url_global_) && is_blank(api_url_ru_)) return std::nullopt;
  const auto session = TRY(sessions_.load_session_unless_corrupt(reading));
  if (!session) return std::nullopt;
  const auto context = context_of(*session);
  return context ? context->identity() : std::nullopt;
}

std::optional<AccountIdentity> Account::current_account_identity() const {
  return read_account_identity().value_or(std::nullopt);
}

CoreResult<AccountAccess> Account::current_account_access() const {
  const auto context = session_api_context();
  if (!context) return engine_failure("{}", context.error());
  auto access = *context ? (*context)->access() : std::nullopt;
  if (!access) return fail(CoreError::Kind::LoginRequired);
  return std::move(*access);
}

Result<std::string, RefreshError> Account::refresh_session(const std::string& stale,
                                                           std::optional<Duration> limit) {
  const auto lock = sessions_.lock_session();
  auto stored = sessions_.load_session();
  if (!stored) return refresh_failure(Kind::Unreadable, stored.error());
  if (!*stored) return refresh_failure(Kind::SignedOut);
  Session& session = **stored;
  if (!stale.empty() && stale != session.tokens.access) return session.tokens.access;

  session.tokens = TRY(request_token_refresh(session, limit.value_or(locked_request_limit_)));
  if (!sessions_.store_session(session)) {
    return refresh_failure(Kind::NotStored, session.tokens.access);
  }
  return session.tokens.access;
}

Result<TokenPair, RefreshError> Account::request_token_refresh(const Session& session,
                                                               Duration limit) const {
  const auto base_url = api_base_url(session.region);
  if (!base_url) return refresh_failure(Kind::Transient);
  const auto answer = send(*base_url, "",
                           {.method = "POST",
                            .path = "/auth/refresh",
                            .body = Json::object({{"refresh", session.tokens.refresh}}),
                            .timeout = limit});
  if (!answer) return refresh_failure(Kind::Transient);
  if (answer->status == 400 || answer->status == 401 || answer->status == 403) {
    return refresh_failure(Kind::Refused);
  }
  auto tokens = answer->body_as<TokenPair>();
  if (!tokens) return refresh_failure(Kind::Transient);
  return std::move(*tokens);
}

std::optional<std::string> Account::auth_for_identity(
    const std::optional<AccountIdentity>& expected) const {
  if (!expected) return std::nullopt;
  const auto context = session_api_context().value_or(std::nullopt);
  if (!context || context->identity() != expected) return std::nullopt;
  return context->access_token;
}

std::optional<std::string> Account::refresh_for_identity(
    const std::optional<AccountIdentity>& expected, const std::string& stale) {
  if (!auth_for_identity(expected) || !refresh_session(stale)) return std::nullopt;
  return auth_for_identity(expected);
}

net::HttpResult<ApiAnswer> Account::send(const std::string& base_url,
                                         const std::string& access_token,
                                         const ApiRequest& request) const {
  return send_api_request(http_, base_url, access_token, request, exit_.get_token());
}

void Account::shut_down() {
  exit_.request_stop();
  sessions_.on_session_change({});
}

}  // namespace dorsk::auth
