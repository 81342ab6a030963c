#pragma once

#include <functional>
#include <map>

#include "dorsk/base/json.h"

namespace dorsk::commands {

/// One call of the front end, whichever host carried it.
struct CommandRequest {
  std::string name;
  Json args;
  /// An upload has these instead of arguments. Header names are in lower case.
  std::map<std::string, std::string> headers;
  std::optional<std::string> body;
};

/// The value, or the error: a message text or a `{code, message}` object.
using Answer = Result<Json, Json>;

/// Takes a request's answer; called exactly once, on any thread.
using Resolver = std::function<void(Answer)>;

}  // namespace dorsk::commands
