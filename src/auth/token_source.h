#pragma once

#include "auth/account.h"
#include "dorsk/core/access_token_source.h"

namespace dorsk::auth {

/// The tokens of one sign-in, for the managed transcription service. Once anyone else is signed
/// in it hands out none, so that audio never goes out under another account.
class ManagedTokenSource final : public AccessTokenSource {
 public:
  ManagedTokenSource(std::shared_ptr<Account> account, AccountAccess access);

  CoreResult<std::string> current_token() override;
  CoreResult<std::string> refreshed_token(const std::string& rejected) override;

 private:
  std::shared_ptr<Account> account_;
  AccountAccess access_;
};

}  // namespace dorsk::auth
