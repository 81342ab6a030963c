/*
 * Carries out the choice made about a draft: uploads it if it is to be kept, then deletes the
 * local copy. psychology_decide lets one decision through at a time, and upload compares account,
 * company and region with the draft's binding before it sends the session.
 */
#include "psychology/draft_decisions.h"

#include "dorsk/base/scope.h"
#include "psychology/practice_api.h"
#include "psychology/vocabulary.h"

namespace dorsk::psychology {

void read_fields(RecordReader& reader, DecideRequest& request) {
  reader.required("draftId", request.draft_id);
  reader.required("add", request.add);
}

Result<> DraftDecisions::psychology_decide(const DecideRequest& request,
                                           const SessionOutcome& outcome) {
  if (!is_valid_id(request.draft_id)) return fail(kBadId);
  if (decide_in_progress_.exchange(true)) return fail("psychology_decide_busy");
  // Set up only after the flag was won, so a call refused as busy does not clear the flag of the
  // one still running.
  const ScopeExit release([this] { decide_in_progress_ = false; });

  const DraftBody draft = TRY(drafts_.open_draft_in_scope(request.draft_id));
  if (request.add) {
    // A failed upload returns here and the draft stays for another attempt, which writes to the
    // same path, as that is built from the card's and the meeting's ids.
    TRY(fail_on_panic("psychology_decide_failed", [&] { return upload(draft, outcome); }));
  }
  return drafts_.remove_decided(draft);
}

/// The client consented to one company and one region; a card that has moved gets nothing.
Result<> DraftDecisions::upload(const DraftBody& draft, const SessionOutcome& outcome) const {
  const DraftBinding& binding = draft.binding;
  if (TRY(signed_in_account_key(account_).map_error(error_text)) != binding.account_key) {
    return fail(kScopeMismatch);
  }
  const PracticeApi api(account_, binding.account_key);
  const ClientCardScope scope = TRY(client_card_scope(api, binding.client_card_id));
  if (scope.company_id != binding.company_id || scope.region_id != binding.region_id) {
    return fail(kScopeMismatch);
  }
  const ApiPath path = psychology_session_path(binding.client_card_id, draft.meeting_id);
  TRY(api.put(path, session_body_from_draft(draft, outcome)).map_error(error_text));
  return {};
}

}  // namespace dorsk::psychology
