/*
 * Translates between lines of JSON and the dispatcher's requests and answers. The body is cut out
 * of a line before parsing and rejoins the request in `read_request`. A bad line still yields a
 * `RequestLine`, with the reason in place of the request, so it can be answered.
 */
#include "hosts/request_line.h"

#include "dorsk/base/json_reader.h"
#include "dorsk/base/text.h"
#include "hosts/upload_body.h"

namespace dorsk::hosts {
namespace {

Result<commands::CommandRequest> read_request(Json& message, std::string plain_body) {
  const auto name = message["cmd"].as_string();
  if (!name) return fail("expected an object with the text `cmd`");
  commands::CommandRequest request{.name = std::string(*name), .args = message.take("args")};
  if (!request.args.is_null() && !request.args.is_object()) return fail("`args` must be an object");

  for (const auto& [header, value] : message["headers"].members()) {
    // Lower case makes names comparable; of two that differ only in case, the later wins.
    request.headers[to_ascii_lower(header)] = TRY(from_json<std::string>(value));
  }
  if (const Json body = message.take("body"); !body.is_null()) {
    // The question mark is outside the base64 alphabet and stands for a body that is not text.
    const std::string_view parsed = body.as_string().value_or("?");
    request.body = decode_body(parsed.empty() ? std::move(plain_body) : std::string(parsed));
    if (!request.body) return fail("`body` must be base64");
  }
  return request;
}

}  // namespace

RequestLine parse_request_line(std::string line) {
  auto [json, plain_body] = cut_out_body(std::move(line));
  // Gives the text away, so it is freed once parsed.
  Result<Json> message = Json::parse(std::exchange(json, {}));
  const auto invalid = [](const std::string& reason) { return "invalid request: " + reason; };
  if (!message) return {nullptr, fail(invalid(message.error()))};
  // The id is taken first and survives a request that fails to read.
  return {message->take("id"), read_request(*message, std::move(plain_body)).map_error(invalid)};
}

Json answer_message(Json id, commands::Answer answer) {
  Json message;
  message.set("id", std::move(id));
  message.set(answer ? "ok" : "error", std::move(answer ? *answer : answer.error()));
  return message;
}

Json event_message(std::string_view name, const Json& payload) {
  return Json::object({{"event", name}, {"payload", payload}});
}

}  // namespace dorsk::hosts
