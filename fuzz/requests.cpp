#include <algorithm>

#include "dorsk/base/encoding.h"
#include "fuzzing.h"
#include "hosts/request_line.h"

using namespace dorsk;

FUZZ(bytes) {
  hosts::RequestLine line = hosts::parse_request_line(std::string(bytes));
  const Json answer = hosts::answer_message(
      line.id, line.request ? line.request->args : Json(line.request.error()));
  // Whatever came in, what goes out is one line of JSON.
  const std::string text = answer.dump();
  fuzzing::require(text.find('\n') == text.npos);
  if (const auto again = Json::parse(text)) fuzzing::require(*again == answer);

  // An upload's bytes are what the whole line says, although they are taken out before parsing.
  if (const Json whole = Json::parse(bytes).value_or(Json()); line.request && line.request->body) {
    fuzzing::require(std::ranges::any_of(whole.members(), [&](const Json::Member& member) {
      return member.first == "body" &&
             from_base64(member.second.as_string().value_or("?")) == line.request->body;
    }));
  }
}
