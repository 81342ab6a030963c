#pragma once

#include "dorsk/library/export.h"

namespace dorsk::session {

struct LiveMeeting {
  std::string id;
  library::MarkdownMetaInput meta;
  bool auto_save = false;
  std::int64_t started_at_ms = 0;
};

/// Asks for the session to be bound to a psychology client's card.
struct BindRequest {
  std::string client_card_id;
  std::int64_t consent_at_ms = 0;
  std::string meeting_id;
  std::int64_t started_at_ms = 0;
  library::MarkdownMetaInput meta;
};

/// The argument of `start_session`.
struct LiveOptions {
  std::optional<LiveMeeting> meeting;  ///< Only a session on the managed service uses it.
  std::optional<std::string> engine;   ///< Anything but "cloud" means the active local model.
  std::map<std::string, Json> params;  ///< For a cloud engine.
  bool assist = false;                 ///< Whether the realtime assistant may listen in.
  std::optional<std::string> cloud_model;
  std::optional<std::string> cloud_provider;
  std::optional<BindRequest> psychology;
};

void read_fields(RecordReader& reader, LiveMeeting& meeting);
void read_fields(RecordReader& reader, BindRequest& request);
void read_fields(RecordReader& reader, LiveOptions& options);

}  // namespace dorsk::session
