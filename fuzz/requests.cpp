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
}
