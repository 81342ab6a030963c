/*
 * Builds POST requests to a provider and turns what comes back into text or a core error. An
 * exchange passes through accept_cloud_response, which settles transport errors and statuses of
 * 400 and up, then classify_cloud_response, which reads the body. The JSON is then parsed, for
 * chat answers by parse_chat_completion. Bodies, stream messages and refusals are quoted through
 * excerpt, which needs the key to take it out of them.
 */
#include "exchange.h"

#include <algorithm>

#include "redaction.h"

namespace dorsk::cloud {
namespace {

constexpr Duration kRequestTimeout = 300s;

// The key is removed before the cut, since a cut through its middle would leave a piece that no
// longer matches. The UTF-8 repair comes last so that it covers the result of both other steps.
std::string excerpt(std::string_view text, std::size_t length, std::string_view key) {
  return to_valid_utf8(first_chars(without_key(text, key), length));
}

/// Null is kept apart from a missing content.
struct Content {
  std::string text;
  bool is_null = false;
};
struct Message {
  Content content;
  Json refusal;  ///< Text when the model refused; null or absent otherwise.
};
struct Choice {
  Message message;
};
struct Completion {
  std::vector<Choice> choices;
};

// Null succeeds with the flag set and the text left empty. Anything else has to read as a string,
// and that reader's failure is passed on.
Result<> read_json(const Json& json, Content& out) {
  out.is_null = json.is_null();
  return out.is_null ? Result<>() : read_json(json, out.text);
}

void read_fields(RecordReader& reader, Message& out) {
  reader.optional("content", out.content);
  reader.optional("refusal", out.refusal);
}
void read_fields(RecordReader& reader, Choice& out) { reader.required("message", out.message); }
void read_fields(RecordReader& reader, Completion& out) { reader.optional("choices", out.choices); }

}  // namespace

// Trailing slashes of the base are dropped because `path` brings its own: a base ending in "v1/"
// and "/chat/completions" join as "v1/chat/completions".
net::HttpRequest provider_request(const models::CloudProvider& provider, std::string_view path,
                                  std::string content_type, net::HttpBody body,
                                  std::stop_token stop) {
  return {.method = "POST",
          .url = std::string(trim_end(provider.base_url, '/')).append(path),
          .headers = {{"Content-Type", std::move(content_type)}},
          .body = std::move(body),
          .timeout = kRequestTimeout,
          .stop = std::move(stop)};
}

// Nothing is put between prefix and key, so a prefix such as "Bearer " must carry its own space.
net::Header authorisation(const models::CloudProvider& provider, std::string_view key) {
  return {provider.auth_header, std::string(provider.auth_prefix).append(key)};
}

// Integer division gathers 500 to 599: 503 / 100 is 5 and gives a network failure, 404 / 100 is 4
// and gives an engine failure.
CoreFailure failure_for(int status) {
  return status == 429 || status / 100 == 5 ? network_failure : engine_failure;
}

// Every kind but Invalid counts as network, Stopped among them.
CoreFailure failure_for(const net::HttpError& error) {
  return error.kind == net::HttpError::Kind::Invalid ? engine_failure : network_failure;
}

// A body that cannot be read gives an empty excerpt, so the caller can still report the status.
std::string error_excerpt(net::HttpResponse& response, std::string_view key) {
  return excerpt(response.read_all().value_or(""), 300, key);
}

CoreResult<net::HttpResponse> accept_cloud_response(Exchange exchange, std::string_view key) {
  if (!exchange) {
    return failure_for(exchange.error())("cloud request error: {}", exchange.error().message);
  }
  if (const int status = exchange->status(); status >= 400) {
    return failure_for(status)("cloud request failed (HTTP {}): {}", status,
                               error_excerpt(*exchange, key));
  }
  return std::move(*exchange);
}

CoreResult<std::string> classify_cloud_response(Exchange exchange, std::string_view key) {
  auto body = TRY(accept_cloud_response(std::move(exchange), key)).read_all();
  if (!body) return network_failure("cloud response read: {}", body.error().message);
  return std::move(*body);
}

// Returns the bare CoreError instead of a Failure, because map_error and fail take the error
// itself.
CoreError cloud_json_error(std::string_view error, std::string_view body, std::string_view key) {
  return engine_failure("cloud response wasn't the expected JSON: {} — got: {}", error,
                        excerpt(body, 200, key))
      .error;
}

// An event counts as an error if it has a non-null "error" or its type is "error"; all others
// pass.
Result<> check_stream_event(const Json& event, std::string_view key) {
  const Json& error = event["error"];
  if (error.is_null() && event["type"] != "error") return {};
  // Tried from the most specific place outwards: {"error": {"message": "x"}}, {"error": "x"} and
  // {"type": "error", "message": "x"} all give "x".
  for (const Json* message : {&error["message"], &error, &event["message"]}) {
    if (const auto text = message->as_string()) return fail(excerpt(*text, 300, key));
  }
  return fail("the provider reported an error");
}

Failure<CoreError> model_refused(std::string_view refusal, std::string_view key) {
  return engine_failure("cloud model refused: {}", excerpt(refusal, 300, key));
}

CoreResult<std::string> parse_chat_completion(std::string_view body, std::string_view key,
                                              NullContent null) {
  Completion completion = TRY(parse_cloud_answer<Completion>(body, key));
  const auto is_null = [](const Choice& choice) { return choice.message.content.is_null; };
  // A null content in any choice decides the outcome, although just the first choice's text is
  // returned. Without choices the text is empty, which is no error.
  const auto without_text = std::ranges::find_if(completion.choices, is_null);
  if (without_text == completion.choices.end()) {
    return completion.choices.empty() ? ""
                                      : std::move(completion.choices.front().message.content.text);
  }
  // Gives the error that a parser would give on meeting null where a string is required, with the
  // body quoted.
  if (null == NullContent::Malformed) {
    return fail(cloud_json_error(invalid_type(Json(), "a string"), body, key));
  }
  if (const auto refusal = without_text->message.refusal.as_string()) {
    return model_refused(*refusal, key);
  }
  return engine_failure("cloud model answered without text");
}

}  // namespace dorsk::cloud
