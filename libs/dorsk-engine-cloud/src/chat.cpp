/*
 * Sends a system and a user message to a chat-completions endpoint and returns the reply, either
 * whole or piece by piece. Both ways share the building of the body and the sending; the streamed
 * one adds a flag to the body and then gathers text and refusal from the events. The API key is
 * also passed to the functions that judge answers and word failures.
 */
#include "dorsk/cloud/chat.h"

#include "dorsk/net/event_stream.h"
#include "exchange.h"

namespace dorsk::cloud {
namespace {

Json chat_completions_body(const ChatClient& chat, std::string_view system, std::string_view user) {
  Json messages = Json::array({Json::object({{"role", "system"}, {"content", system}}),
                               Json::object({{"role", "user"}, {"content", user}})});
  Json body = Json::object({{"model", chat.model}, {"messages", std::move(messages)}});
  // An unset option is left out of the body instead of being sent as null. The test asks whether
  // there is a value, not what it is, so a temperature of 0 is still sent.
  const auto add = [&](std::string_view key, const auto& value) {
    if (value) body.set(key, *value);
  };
  add("temperature", chat.options.temperature);
  add("top_p", chat.options.top_p);
  add("frequency_penalty", chat.options.frequency_penalty);
  add("presence_penalty", chat.options.presence_penalty);
  add("max_tokens", chat.options.max_tokens);
  return body;
}

Exchange post(const ChatClient& chat, const Json& body) {
  // Gemini has its OpenAI-compatible interface under a path of its own.
  const bool is_gemini = chat.provider.protocol == models::CloudProtocol::Gemini;
  const char* path = is_gemini ? "/openai/chat/completions" : "/chat/completions";
  auto request = provider_request(chat.provider, path, "application/json", body.dump(), chat.stop);
  request.headers.push_back(authorisation(chat.provider, chat.api_key));
  return chat.http.send(request);
}

/// A model that refuses streams its refusal in place of the text.
struct StreamedReply {
  std::string text;
  std::string refusal;
};

Result<StreamedReply> read_reply(net::HttpResponse& response, std::string_view key,
                                 const std::function<void(std::string_view)>& on_piece) {
  StreamedReply reply;
  bool complete = false;  // Servers mark the end in one of two ways; most use both.
  TRY(net::read_event_stream(response, [&](std::string_view data) -> Result<> {
    // Data that is not JSON, such as the closing [DONE], becomes a null value, in which the
    // lookups below find no text.
    const Json chunk = Json::parse(data).value_or(Json());
    TRY(check_stream_event(chunk, key));
    const Json& choice = chunk["choices"][0];
    // Once set, the mark stays set, so events after the finish reason do not undo it.
    complete = complete || data == "[DONE]" || choice["finish_reason"].is_string();
    const Json& delta = choice["delta"];
    // Missing or null content counts as empty. The piece is a view into this event's JSON, so a
    // receiver that wants to keep it must copy it.
    const std::string_view piece = delta["content"].as_string().value_or("");
    reply.text += piece;
    reply.refusal += delta["refusal"].as_string().value_or("");
    // Pieces are handed over before it is known whether the stream will end properly. A caller may
    // therefore have received text from a reply that fails in the end.
    if (!piece.empty()) on_piece(piece);
    return {};
  }));
  // A stream that breaks off after "Hel" is a failure. One that ends unmarked without any text or
  // refusal passes as an empty reply.
  if (!complete && !(reply.text.empty() && reply.refusal.empty())) {
    return fail("the stream ended before the answer did");
  }
  return reply;
}

}  // namespace

CoreResult<std::string> ChatClient::request_chat_completion(std::string_view system,
                                                            std::string_view user) const {
  Exchange exchange = post(*this, chat_completions_body(*this, system, user));
  return parse_chat_completion(TRY(classify_cloud_response(std::move(exchange), api_key)), api_key,
                               NullContent::NoText);
}

CoreResult<std::string> ChatClient::stream_chat_completion(
    std::string_view system, std::string_view user,
    const std::function<void(std::string_view)>& on_piece) const {
  Json body = chat_completions_body(*this, system, user);
  body.set("stream", true);
  // The response is accepted or turned into a failure before any event is read, so a rejected
  // request never reaches on_piece.
  net::HttpResponse response = TRY(accept_cloud_response(post(*this, body), api_key));
  auto reply = read_reply(response, api_key, on_piece);
  if (!reply) return engine_failure("cloud chat stream read: {}", reply.error());
  // A refusal counts only if no text came with it; otherwise the text is returned and the refusal
  // dropped.
  if (reply->text.empty() && !reply->refusal.empty()) return model_refused(reply->refusal, api_key);
  return std::move(reply->text);
}

}  // namespace dorsk::cloud
