#pragma once

#include <optional>
#include <string>

#include "auth/region.h"

namespace dorsk::auth {

/// The owner of local data.
struct AccountIdentity {
  std::string base_url;  ///< Of the account's server.
  std::string subject;

  /// Slashes at the end of the address make no difference.
  bool operator==(const AccountIdentity& other) const;
};

/// One sign-in of an account: it outlasts token refreshes, but not a sign-out.
struct AccountAccess {
  AccountIdentity identity;
  std::string family_id;
  Region region = Region::Global;

  bool operator==(const AccountAccess&) const = default;
};

/// The 16 hexadecimal digits that name an account's files and mark what it owns.
std::string account_key(const AccountIdentity& identity);
std::string library_db_file_name(std::string_view account_key);

// Claims of an access token; none unless a non-empty text. Checking the signature and the expiry
// is the server's business.
std::optional<std::string> jwt_subject(std::string_view token);
std::optional<std::string> jwt_family_id(std::string_view token);

/// What a request on behalf of the signed-in account needs.
struct ApiContext {
  std::string base_url;
  std::string access_token;
  Region region = Region::Global;
  std::string email;

  // None when the token lacks the claims.
  std::optional<AccountIdentity> identity() const;
  std::optional<AccountAccess> access() const;

  bool same_account(const ApiContext& other) const;
};

}  // namespace dorsk::auth
