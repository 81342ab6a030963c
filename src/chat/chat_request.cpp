/*
 * Reads a chat request from the front end's JSON and writes it again for the server, under the
 * same key names. A new field needs a line in both read_fields and to_json, or it is lost on the
 * way.
 */
#include "chat/chat_request.h"

namespace dorsk::chat {

void read_fields(RecordReader& reader, HistoryEntry& entry) {
  reader.required("role", entry.role);
  reader.required("text", entry.text);
}

void read_fields(RecordReader& reader, ChatRequest& request) {
  reader.optional("conversation_id", request.conversation_id);
  reader.optional("question", request.question);
  reader.optional("prompt_id", request.prompt_id);
  reader.optional("history", request.history);
  reader.optional("locale", request.locale);
}

Json to_json(const HistoryEntry& entry) {
  return Json::object({{"role", entry.role}, {"text", entry.text}});
}

Json to_json(const ChatRequest& request) {
  // The history is written even when it is empty, unlike the fields below, which appear only when
  // set.
  Json body = Json::object({{"history", request.history}});
  if (request.conversation_id) body.set("conversation_id", request.conversation_id);
  if (request.question) body.set("question", request.question);
  if (request.prompt_id) body.set("prompt_id", request.prompt_id);
  if (request.locale) body.set("locale", request.locale);
  return body;
}

}  // namespace dorsk::chat
