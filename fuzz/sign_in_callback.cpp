#include "auth/callback_query.h"
#include "auth/identity.h"
#include "dorsk/base/encoding.h"
#include "dorsk/base/text.h"
#include "fuzzing.h"

using namespace dorsk;

namespace {

bool is_usable(std::string_view value) {
  return !value.empty() && value.size() <= auth::kMaxCallbackValueSize && is_valid_utf8(value);
}

}  // namespace

// As a request to the loopback listener, as a deep link, and as the token that a sign-in yields.
FUZZ(bytes) {
  constexpr std::string_view kState = "the-state";
  const auto verdict = auth::judge_loopback_request(bytes, kState);
  fuzzing::require(verdict.code.has_value() == (verdict.status_line == "200 OK"));
  if (verdict.code) {
    fuzzing::require(is_usable(*verdict.code) && contains(percent_decode(bytes), kState));
  }
  if (const auto link = auth::parse_deep_link(bytes)) {
    fuzzing::require(is_usable(link->code) && is_usable(link->state));
  }
  fuzzing::require(auth::jwt_subject(bytes) != "");
}
