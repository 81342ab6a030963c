#pragma once

#include "dorsk/base/json_reader.h"

namespace dorsk::chat {

struct HistoryEntry {
  std::string role;
  std::string text;
};

/// A question to the server's chat. Nothing else that the front end sends reaches the server.
struct ChatRequest {
  std::optional<std::string> conversation_id;
  std::optional<std::string> question;
  std::optional<std::string> prompt_id;
  std::vector<HistoryEntry> history;
  std::optional<std::string> locale;
};

void read_fields(RecordReader& reader, HistoryEntry& entry);
void read_fields(RecordReader& reader, ChatRequest& request);

Json to_json(const HistoryEntry& entry);
/// What is absent is left out.
Json to_json(const ChatRequest& request);

}  // namespace dorsk::chat
