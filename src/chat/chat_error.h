#pragma once

#include "auth/api_request.h"

namespace dorsk::chat {

/// All that the front end learns of a failure; it chooses the words.
enum class ChatErrorKind {
  NotConfigured,
  Limit,
  Offline,
  Auth,
  NotFound,
  TooLong,
  NotSynced,
  Provider,
  Other
};

template <class T = Json>
using ChatResult = Result<T, ChatErrorKind>;

Json to_json(ChatErrorKind kind);

/// For an answer that is no success.
ChatErrorKind error_kind_of(const auth::ApiAnswer& answer);

}  // namespace dorsk::chat
