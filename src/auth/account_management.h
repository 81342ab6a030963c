#pragma once

#include "auth/account.h"
#include "auth/browser_login.h"

// Changes to the account on the server. A failure is a short code, or the text of a failure to
// read the session.

namespace dorsk::auth {

/// Succeeds on any answer, so that nobody learns whether the address has an account.
Result<> forgot_password(const Account& account, std::string_view email);
/// The stored session keeps the address it was made with.
Result<> change_email(Account& account, std::string_view new_email, const std::string& password);
Result<> resend_verification(Account& account);

/// Removes one kind of local data of the account with this key; false when some is left.
using LocalDataPurge = std::function<bool(const std::string& account_key)>;

struct AccountDeletion {
  bool local_data_left = false;
};

Json to_json(const AccountDeletion& deletion);

/// Touches nothing here unless the server has deleted the account. Then it signs the account out
/// and runs every purge, and nothing can make it fail.
Result<AccountDeletion> delete_account(Account& account, BrowserLogin& browser_login,
                                       const std::string& password,
                                       std::span<const LocalDataPurge> purges);

}  // namespace dorsk::auth
