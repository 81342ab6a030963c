#pragma once

#include "psychology/pending_drafts.h"
#include "psychology/vocabulary.h"
#include "session/live_sessions.h"

namespace dorsk::psychology {

/// Ties live sessions to client cards, one at a time. Safe to call from any thread.
class SessionBindings {
 public:
  SessionBindings(PendingDrafts& drafts, auth::Account& account)
      : drafts_(drafts), account_(account) {}

  /// Blocks to fetch the client's card and the drafts' key. The binding must not outlive this
  /// object.
  Result<std::unique_ptr<session::ClientBinding>> bind(const session::BindRequest& request);

  /// `{clientId, scenario}` while a session is bound, otherwise null.
  Json psychology_session_context() const;

 private:
  class Binding;

  PendingDrafts& drafts_;
  auth::Account& account_;
  Guarded<std::optional<std::string>> bound_client_{kStatePoisoned};
};

}  // namespace dorsk::psychology
