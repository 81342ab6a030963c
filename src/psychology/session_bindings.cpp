#include "psychology/session_bindings.h"

#include "dorsk/base/text.h"
#include "psychology/practice_api.h"

namespace dorsk::psychology {

class SessionBindings::Binding final : public session::ClientBinding {
 public:
  Binding(SessionBindings& owner, DraftBody draft, const SealingKey& key)
      : owner_(owner), draft_(std::move(draft)), key_(key) {}
  ~Binding() override { release(); }

  Result<> seal(Transcript segments) override {
    release();  // Whoever hears of the draft finds no session bound.
    draft_.segments = draft_segments_from_transcript(segments);
    return owner_.drafts_.seal(std::move(draft_), key_);
  }

 private:
  void release() {
    if (std::exchange(held_, false)) owner_.bound_client_.lock_ignoring_poison()->reset();
  }

  SessionBindings& owner_;
  DraftBody draft_;
  SealingKey key_;
  bool held_ = true;
};

Result<std::unique_ptr<session::ClientBinding>> SessionBindings::bind(
    const session::BindRequest& request) {
  const std::string account_key = TRY(current_draft_scope(account_));
  const std::string client_id(trim(request.client_card_id));
  const std::string meeting_id(trim(request.meeting_id));
  if (!is_valid_id(client_id)) return fail(kNoClient);
  if (request.consent_at_ms < 1) return fail("psychology_no_consent");
  if (!is_valid_id(meeting_id)) return fail(kBadId);

  const ClientCardScope scope =
      TRY(client_card_scope(PracticeApi(account_, account_key), client_id));
  if (TRY(current_draft_scope(account_)) != account_key) return fail(kScopeMismatch);

  DraftBody draft{
      .binding = {account_key, client_id, scope.region_id, scope.company_id, request.consent_at_ms},
      .draft_id = meeting_id,
      .meeting_id = meeting_id,
      .started_at_ms = request.started_at_ms,
      .meta = {request.meta}};
  const SealingKey key = TRY(drafts_.prepare_seal(draft));
  const auto bound = bound_client_.lock();
  if (*bound) return fail("psychology_already_active");
  *bound = client_id;
  return std::make_unique<Binding>(*this, std::move(draft), key);
}

Json SessionBindings::psychology_session_context() const {
  const auto client_id = bound_client_.get();
  if (!client_id) return {};
  return Json::object({{"clientId", *client_id}, {"scenario", "counseling"}});
}

}  // namespace dorsk::psychology
