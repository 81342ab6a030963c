#pragma once

#include "auth/account.h"

// Signing in and out without the browser. Failures are texts for the user.

namespace dorsk::auth {

struct Credentials {
  std::string email;
  std::string password;
  std::string device_name;
};

struct AuthSnapshot {
  std::optional<Session> session;
};

struct RegionChoice {
  Region region;
  bool available;
  bool selected;
};

Json to_json(const AuthSnapshot& snapshot);
Json to_json(const RegionChoice& choice);

/// Replaces a stored session, and stays in its region.
Result<AuthSnapshot> auth_login(Account& account, const Credentials& credentials);
/// Creates the account, then signs in to it.
Result<AuthSnapshot> register_account(Account& account, const Credentials& credentials,
                                      const std::string& locale);
/// The session stays until the server has revoked it, unless there is no server to ask.
Result<> auth_logout(Account& account);

Result<AuthSnapshot> auth_session_snapshot(const Account& account);
Result<AuthSnapshot> auth_refresh(Account& account);
Result<std::vector<RegionChoice>> auth_regions(const Account& account);

}  // namespace dorsk::auth
