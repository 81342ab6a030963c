#pragma once

#include "auth/account.h"
#include "dorsk/library/error.h"
#include "sync/wire.h"

namespace dorsk::sync {

struct SyncError {
  enum class Kind {
    Offline,  ///< No answer, or a server that is overloaded or broken.
    Auth,     ///< Nothing will work until the user signs in or verifies their address.
    Failed,
  };

  Kind kind;
  std::string detail;  ///< Of `Failed`; for the log, never for the user.

  SyncError(Kind kind, std::string detail = {}) : kind(kind), detail(std::move(detail)) {}
  /// Implicit, so that `TRY` carries a library error up.
  SyncError(library::LibraryError&& error)
      : SyncError(Kind::Failed, library_error_message(error)) {}
};

template <class T = void>
using SyncResult = Result<T, SyncError>;

struct PushOutcome {
  enum class Kind {
    Stored,
    Gone,  ///< The note was deleted on the server.
    Forbidden,
    Invalid,
  };

  Kind kind;
  std::int64_t revision = 0;
  bool merged = false;  ///< What the server stored is not what was sent.
};

enum class RemoteDeleteOutcome { Deleted, Forbidden };

/// The server's note store for one account. Once anyone else is signed in it sends nothing.
/// Calls block; the exit abandons them.
class SyncClient {
 public:
  SyncClient(auth::Account& account, auth::AccountIdentity identity)
      : account_(account), identity_(std::move(identity)) {}

  /// None when the server does not know the note.
  SyncResult<std::optional<RemoteNote>> fetch_remote_note(std::string_view id) const;
  SyncResult<PushOutcome> push_note(const library::NoteRecord& note) const;
  SyncResult<ChangesBody> fetch_changes(std::int64_t since, std::uint32_t limit) const;
  SyncResult<RemoteDeleteOutcome> delete_remote_note(std::string_view id) const;

 private:
  /// Refreshes a refused token once. Fails for the answers that mean the same to every request.
  SyncResult<auth::ApiAnswer> sync_request(auth::ApiRequest request) const;
  SyncResult<auth::ApiAnswer> send(const auth::ApiRequest& request,
                                   const std::optional<std::string>& token) const;

  auth::Account& account_;
  auth::AccountIdentity identity_;
};

}  // namespace dorsk::sync
