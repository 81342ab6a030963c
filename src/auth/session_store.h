#pragma once

#include <functional>
#include <memory>

#include "auth/region.h"
#include "dorsk/base/file.h"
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

/// How a read of the session may be answered.
enum class Reading {
  Afresh,      ///< From the keychain.
  Remembered,  ///< From memory, unless nothing is known yet or another program has changed it.
};

/// The one session of this installation, in the keychain. Whatever was last read or written is
/// also kept in memory, for callers that must not wait for the keychain's unlock prompt; every
/// change also marks `change_file`, so that other programs that share the data folder read the
/// keychain again. Failures are texts for the user. Safe to call from any thread.
class SessionStore {
 public:
  SessionStore(Path change_file, std::shared_ptr<platform::Keychain> keychain);

  /// None when nobody is signed in.
  Result<std::optional<Session>> load_session(Reading reading = Reading::Afresh) const;
  /// Takes a corrupt session for none, so that it cannot keep the user from replacing it.
  Result<std::optional<Session>> load_session_unless_corrupt(
      Reading reading = Reading::Afresh) const;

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
  /// The keychain's entry, as far as this program knows it.
  struct Known {
    std::optional<std::optional<std::string>> entry;  ///< None until a read or write succeeds.
    std::string change_mark;                          ///< Of `change_file_`, when it was known.
    std::uint64_t generation = 0;                     ///< Counts the changes of `entry`.
  };

  Result<std::optional<std::string>> read_entry(Reading reading) const;
  std::string read_change_mark() const;
  /// Unless `known_` has changed since `generation`, which the entry may predate.
  void remember(std::optional<std::string> entry, std::string change_mark,
                std::uint64_t generation) const;
  /// After a write, which other programs are told of.
  void remember_change(std::optional<std::string> entry);
  void forget() const;
  void announce_change() const;

  static constexpr PoisonText kPoison{"Ошибка блокировки"};

  Path change_file_;
  std::shared_ptr<platform::Keychain> keychain_;
  Guarded<Known> known_{kPoison};
  Guarded<> auth_operation_lock_{kPoison};
  Guarded<> session_lock_{kPoison};
  Guarded<std::function<void()>> hook_;
};

}  // namespace dorsk::auth
