#pragma once

#include <functional>
#include <memory>

#include "auth/region.h"
#include "dorsk/base/guarded.h"
#include "dorsk/base/json_reader.h"
#include "dorsk/platform/keychain.h"

namespace dorsk::auth {

struct TokenPair {
  std::string access;
  std::string refresh;
  /// Kept and reported as the server gave it; only the server says when a token has expired.
  std::int64_t expires_at = 0;

  bool operator==(const TokenPair&) const = default;
};

struct Session {
  TokenPair tokens;
  std::string email;
  std::string device_name;
  Region region = Region::Global;  ///< Of the server that issued the tokens.
  bool email_verified = true;

  bool operator==(const Session&) const = default;
};

void read_fields(RecordReader& reader, TokenPair& tokens);
void read_fields(RecordReader& reader, Session& session);
Json to_json(const Session& session);

/// The one session of this installation, in the keychain. Nothing is cached, so every reader sees
/// the latest change. Failures are texts for the user. Safe to call from any thread.
class SessionStore {
 public:
  explicit SessionStore(std::shared_ptr<platform::Keychain> keychain);

  /// None when nobody is signed in.
  Result<std::optional<Session>> load_session() const;
  /// Takes a corrupt session for none, so that it cannot keep the user from replacing it.
  Result<std::optional<Session>> load_session_unless_corrupt() const;

  // The caller of these holds one of the locks below.
  Result<> store_session(const Session& session);
  Result<> delete_session();

  /// Held from reading the session to rewriting it, and across the request between.
  Guarded<>::Guard lock_session() const { return session_lock_.lock(); }

  /// Held by whatever changes who is signed in, or where.
  struct [[nodiscard]] ChangeLock {
    Guarded<>::Guard operation;
    Guarded<>::Guard session;
  };
  ChangeLock lock_for_change() const { return {auth_operation_lock_.lock(), lock_session()}; }

  /// `hook` is called after every write and removal, with the locks held: it must hand its work
  /// to another thread. Once this returns, the previous hook is not running.
  void on_session_change(std::function<void()> hook) { hook_.set(std::move(hook)); }

 private:
  Result<std::optional<std::string>> read_entry() const;
  void announce_change() const;

  static constexpr PoisonText kPoison{"Ошибка блокировки"};

  std::shared_ptr<platform::Keychain> keychain_;
  Guarded<> auth_operation_lock_{kPoison};
  Guarded<> session_lock_{kPoison};
  Guarded<std::function<void()>> hook_;
};

}  // namespace dorsk::auth
