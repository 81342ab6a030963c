#pragma once

#include "auth/api_request.h"
#include "auth/identity.h"
#include "auth/session_store.h"
#include "deployment/deployment.h"
#include "dorsk/core/error.h"

namespace dorsk::auth {

inline constexpr const char* kSignInRequired = "Требуется вход";

struct RefreshError {
  enum class Kind {
    SignedOut,
    Unreadable,  ///< The stored session is; `detail` says why, for the user.
    Refused,     ///< The sign-in is over.
    Transient,   ///< No answer, or none that decides anything.
    NotStored,   ///< The keychain refused the new tokens; `detail` is the new access token.
  };

  Kind kind;
  std::string detail;
};

/// Who is signed in, at which server, and the tokens to prove it. Without a keychain or without a
/// server's address, nobody is. A thread that may outlive the application shares its ownership.
/// Calls block. Safe to call from any thread.
class Account {
 public:
  /// Reads the selected region, and the session if this build has a server, so that the quick
  /// commands find it in memory. `locked_request_limit` bounds the requests that are made with the
  /// session locked.
  Account(const Path& data_dir, const Deployment& deployment,
          std::shared_ptr<platform::Keychain> keychain, net::HttpClient http,
          Duration locked_request_limit = 30s);

  SessionStore& sessions() { return sessions_; }
  const SessionStore& sessions() const { return sessions_; }

  /// Without a slash at its end. Fails for a region that this build has no server for.
  Result<std::string> api_base_url(Region region) const;
  /// Where the next sign-in from scratch goes.
  Region selected_region() const { return selected_region_.get(); }
  /// The stored session's region, otherwise the selected one.
  Result<Region> current_region(Reading reading = Reading::Afresh) const;
  /// Only while signed out.
  Result<> select_region(Region region);

  Result<ApiContext> context_of(const Session& session) const;
  /// None when nobody is signed in.
  Result<std::optional<ApiContext>> session_api_context() const;
  /// Fails only while the keychain cannot be read; a session of no use counts as signed out.
  Result<std::optional<AccountIdentity>> read_account_identity(
      Reading reading = Reading::Afresh) const;
  /// Any failure counts as signed out.
  std::optional<AccountIdentity> current_account_identity() const;
  /// `LoginRequired` when signed out; an engine error when the session cannot be read.
  CoreResult<AccountAccess> current_account_access() const;

  /// An access token to replace `stale`. Refreshes run one at a time, and a caller whose token has
  /// been replaced meanwhile gets the stored one, which may be another account's. An empty `stale`
  /// always asks the server. Only the exit abandons a refresh, since the server may already have
  /// retired the old tokens.
  Result<std::string, RefreshError> refresh_session(const std::string& stale,
                                                    std::optional<Duration> limit = {});

  // For clients that are bound to one account: its token, or none when it is not the one signed in.
  std::optional<std::string> auth_for_identity(
      const std::optional<AccountIdentity>& expected) const;
  std::optional<std::string> refresh_for_identity(const std::optional<AccountIdentity>& expected,
                                                  const std::string& stale);

  /// One exchange, without a refresh. The exit abandons it.
  net::HttpResult<ApiAnswer> send(const std::string& base_url, const std::string& access_token,
                                  const ApiRequest& request) const;
  Duration locked_request_limit() const { return locked_request_limit_; }

  /// The exit: ends the requests in flight and drops the session-change hook.
  void shut_down();

 private:
  Result<TokenPair, RefreshError> request_token_refresh(const Session& session,
                                                        Duration limit) const;

  std::string api_url_global_;
  std::string api_url_ru_;
  net::HttpClient http_;
  Duration locked_request_limit_;
  SessionStore sessions_;
  Path region_path_;
  Guarded<Region> selected_region_;
  std::stop_source exit_;
};

}  // namespace dorsk::auth
