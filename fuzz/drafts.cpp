#include "fuzzing.h"
#include "psychology/draft_store.h"

using namespace dorsk;
using namespace dorsk::psychology;

FUZZ(bytes) {
  static const SealingKey key = SealingKey::generate();
  fuzzing::require(!open_sealed_draft(key, bytes));

  // Nothing gets past the tag by chance, so the bytes also stand for what was sealed.
  const auto draft = open_sealed_draft(key, "PSY1" + key.seal(bytes));
  if (!draft) return;
  fuzzing::require(draft->expires_at_ms() >= draft->created_at_ms);
  fuzzing::require(Json::parse(session_body_from_draft(*draft).dump()).has_value());
  const auto again = open_sealed_draft(key, seal_draft(key, *draft));
  fuzzing::require(again && to_json(*again) == to_json(*draft));
}
