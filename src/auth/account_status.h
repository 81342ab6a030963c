#pragma once

#include <atomic>

#include "auth/account.h"

namespace dorsk::auth {

struct AccountStatus {
  std::optional<Session> session;
  Region region;                 ///< Reported when there is no session.
  bool offline = false;          ///< The server could not confirm it.
  bool session_expired = false;  ///< This very check removed the session.
};

Json to_json(const AccountStatus& status);

/// Tells who is signed in, and in what state. Only a local fault is a failure; trouble with the
/// server shows in the status. Safe to call from any thread.
class AccountStatusCheck {
 public:
  explicit AccountStatusCheck(Account& account) : account_(account) {}

  /// From the stored session alone.
  Result<AccountStatus> local() const;
  /// Asks the server, stores whether the address is verified, and removes a session that the
  /// server has ended.
  Result<AccountStatus> online();

 private:
  struct Check {
    std::uint64_t ticket;
    Session session;  ///< As it was at the start.
    std::string base_url;
  };

  Result<AccountStatus> refresh_and_retry(const Check& check);
  /// None when the token is refused.
  std::optional<Result<AccountStatus>> ask_server(const Check& check, const std::string& token);
  Result<AccountStatus> apply_account_answer(const Check& check, bool email_verified);
  Result<AccountStatus> discard_refused_session(const Check& check, const std::string& refresh);
  Result<AccountStatus> status_after_failure(const Check& check, bool offline) const;

  Account& account_;
  /// Tickets keep a late answer from overwriting that of a later check.
  std::atomic<std::uint64_t> tickets_ = 0;
  std::uint64_t last_applied_ticket_ = 0;  // Under the session lock.
};

}  // namespace dorsk::auth
