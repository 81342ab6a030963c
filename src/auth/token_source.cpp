/*
 * Hands out the account's access token only while the session still belongs to the sign-in this
 * source was bound to.
 */
#include "auth/token_source.h"

#include "dorsk/base/log.h"

namespace dorsk::auth {

ManagedTokenSource::ManagedTokenSource(std::shared_ptr<Account> account, AccountAccess access)
    : account_(std::move(account)), access_(std::move(access)) {}

CoreResult<std::string> ManagedTokenSource::current_token() {
  const auto context = account_->session_api_context();
  if (!context) Log("app_lib::offline").error("dorsk: cannot read audio session");
  if (!context || !*context || (*context)->access() != access_) {
    return fail(CoreError::Kind::LoginRequired);
  }
  return (*context)->access_token;
}

CoreResult<std::string> ManagedTokenSource::refreshed_token(const std::string& rejected) {
  // Checked first, so that a session of another sign-in is never refreshed from here.
  TRY(current_token());
  const auto refreshed = account_->refresh_session(rejected);
  // Reads the session again, as someone else may have signed in during the refresh.
  if (refreshed) return current_token();
  // Any other kind of error would make the catch-up give up on audio that is waiting.
  if (refreshed.error().kind == RefreshError::Kind::Transient) {
    return network_failure("the access token could not be refreshed");
  }
  return fail(CoreError::Kind::LoginRequired);
}

}  // namespace dorsk::auth
