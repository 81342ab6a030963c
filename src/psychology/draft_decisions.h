#pragma once

#include <atomic>

#include "psychology/pending_drafts.h"

namespace dorsk::psychology {

struct DecideRequest {
  std::string draft_id;
  bool add = false;  ///< To the client's sessions on the server; otherwise it is thrown away.
};

void read_fields(RecordReader& reader, DecideRequest& request);

/// Settles drafts, one at a time. Safe to call from any thread.
class DraftDecisions {
 public:
  DraftDecisions(PendingDrafts& drafts, auth::Account& account)
      : drafts_(drafts), account_(account) {}

  /// Blocks. A draft that is to be added goes only once the server has it. Fails at once while
  /// another decision runs.
  Result<> psychology_decide(const DecideRequest& request, const SessionOutcome& outcome);

 private:
  Result<> upload(const DraftBody& draft, const SessionOutcome& outcome) const;

  PendingDrafts& drafts_;
  auth::Account& account_;
  std::atomic<bool> decide_in_progress_ = false;
};

}  // namespace dorsk::psychology
