/*
 * Reduces an unsuccessful answer of the account server to a ChatErrorKind, and writes a kind as a
 * JSON object such as {"kind": "limit"}. A table of status and error type is consulted first, and
 * the status alone decides the rest.
 */
#include "chat/chat_error.h"

namespace dorsk::chat {
namespace {

using enum ChatErrorKind;

struct KnownError {
  int status;
  const char* type;
  ChatErrorKind kind;
};

// Both status and type must match: a 403 of another type than "email_not_verified" is not Auth but
// falls through to Other.
constexpr KnownError kKnownErrors[] = {
    {403, "email_not_verified", Auth},       {409, "prompt_limit_reached", Limit},
    {422, "conversation_too_long", TooLong}, {429, "chat_limit_exceeded", Limit},
    {502, "llm_provider_error", Provider},   {503, "llm_not_configured", NotConfigured},
};

// Without a default label, compilers that check enum switches can point out a new kind that has no
// name here.
std::string_view kind_name(ChatErrorKind kind) {
  switch (kind) {
    case NotConfigured: return "not_configured";
    case Limit: return "limit";
    case Offline: return "offline";
    case Auth: return "auth";
    case NotFound: return "not_found";
    case TooLong: return "too_long";
    case NotSynced: return "not_synced";
    case Provider: return "provider";
    case Other: break;
  }
  return "other";
}

}  // namespace

Json to_json(ChatErrorKind kind) { return Json::object({{"kind", kind_name(kind)}}); }

ChatErrorKind error_kind_of(const auth::ApiAnswer& answer) {
  // The table has to come before the general rules: a 429 with "chat_limit_exceeded" is Limit, but
  // any other 429 ends as Offline below.
  for (const auto& [status, type, kind] : kKnownErrors) {
    if (answer.status == status && answer.error_type() == type) return kind;
  }
  if (answer.status == 401) return Auth;
  if (answer.status == 404) return NotFound;
  // Integer division groups the server errors: 504 / 100 is 5, so an unlisted 504 is Offline,
  // while an unlisted 422 is Other.
  return answer.status == 429 || answer.status / 100 == 5 ? Offline : Other;
}

}  // namespace dorsk::chat
