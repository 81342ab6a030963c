#pragma once

#include "commands/request.h"

namespace dorsk::hosts {

/// `{"id": …, "cmd": …, "args": {…}}`, or with "headers" and a base64 "body" in place of "args".
struct RequestLine {
  Json id;  ///< Whatever the caller chose; null when the line is not even an object.
  Result<commands::CommandRequest> request;
};

RequestLine parse_request_line(std::string line);

/// `{"id": …, "ok": …}` or `{"id": …, "error": …}`
Json answer_message(Json id, commands::Answer answer);

/// `{"event": …, "payload": …}`
Json event_message(std::string_view name, const Json& payload);

}  // namespace dorsk::hosts
