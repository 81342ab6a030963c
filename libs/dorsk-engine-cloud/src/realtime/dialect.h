#pragma once

#include "dorsk/cloud/realtime.h"

namespace dorsk::cloud {

/// From the session to its socket.
struct RealtimeCommand {
  enum class Kind { Audio, Text, RequestResponse, Finish };

  Kind kind;
  std::string data;  ///< The text, or 16-bit PCM at the session's rate.
};

/// From the socket to its session. "Aux" is the second line: the speaker's own words under a
/// translation, or a model's answer under the transcript.
struct RealtimeEvent {
  enum class Kind { TextDelta, TextDone, AuxDelta, AuxDone, Failed, Error, Ignored };

  Kind kind = Kind::Ignored;
  std::string text;

  bool operator==(const RealtimeEvent&) const = default;
};

/// When pending text becomes a final update.
enum class FlushRule {
  OnFinal,     ///< When the provider says so. There is no second line.
  AfterQuiet,  ///< The provider never says so; after a pause.
  Paired,      ///< When both lines are done, or one is and the other does not come.
};

/// Everything in which one provider's realtime protocol differs from another's.
struct Dialect {
  std::string label;  ///< For diagnostics.
  std::uint32_t sample_rate;
  FlushRule flush_rule;
  std::string url;
  net::Header authorisation;
  Json session_config;  ///< The first message of every connection.

  /// None where the protocol has no such message.
  std::function<std::optional<net::WebSocketMessage>(RealtimeCommand)> encode;
  /// What cannot be read is `Ignored`.
  std::function<RealtimeEvent(const Json&)> parse_realtime_event;
  /// If there are any, a message without one of them is not worth parsing.
  std::vector<std::string_view> keywords;
};

Dialect openai_dialect(const RealtimeConfig& config);
Dialect speechmatics_dialect(const RealtimeConfig& config);
Dialect gemini_dialect(const RealtimeConfig& config);

/// Compact, with sorted keys.
inline net::WebSocketMessage json_message(const Json& json) {
  return {net::WebSocketMessage::Kind::Text, json.sorted().dump()};
}

}  // namespace dorsk::cloud
