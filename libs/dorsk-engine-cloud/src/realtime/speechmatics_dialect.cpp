/*
 * Describes one realtime provider to the socket code as a `Dialect`: where to connect, how to sign
 * in, what to say first and how to translate commands and messages. The translation functions keep
 * no state, so each message is read by itself, and joining pieces of text is left to whoever
 * receives the events.
 */
#include "dorsk/base/environment.h"
#include "dorsk/base/json_reader.h"
#include "realtime/dialect.h"

namespace dorsk::cloud {
namespace {

Json start_recognition(const RealtimeConfig& config) {
  const Json format =
      Json::object({{"type", "raw"}, {"encoding", "pcm_s16le"}, {"sample_rate", kSpeechRate}});
  // Partial transcripts are declined because later versions of them would repeat words, while a
  // `TextDelta` adds to the text.
  const Json recognition =
      Json::object({{"language", text_option(config.options, "language").value_or("en")},
                    {"operating_point", config.model},
                    {"enable_partials", false},
                    {"max_delay", number_option(config.options, "max_delay").value_or(2.0)}});
  return Json::object({{"message", "StartRecognition"},
                       {"audio_format", format},
                       {"transcription_config", recognition}});
}

// Audio goes out as raw bytes in a binary message. Other commands have no form here and give
// nothing to send.
std::optional<net::WebSocketMessage> encode(RealtimeCommand command) {
  if (command.kind != RealtimeCommand::Kind::Audio) return std::nullopt;
  return net::WebSocketMessage{net::WebSocketMessage::Kind::Binary, std::move(command.data)};
}

struct Metadata {
  std::string transcript;
};

struct Message {
  std::string message;
  std::optional<Metadata> metadata;
  std::string reason;
  std::string type;
};

void read_fields(RecordReader& reader, Metadata& metadata) {
  reader.optional("transcript", metadata.transcript);
}

void read_fields(RecordReader& reader, Message& message) {
  reader.required("message", message.message);
  reader.optional("metadata", message.metadata);
  reader.optional("reason", message.reason);
  reader.optional("type", message.type);
}

// Unknown names and unexpected shapes give the empty event instead of a failure. An error without
// a reason falls back on its type, as in "not_authorised".
RealtimeEvent parse(const Json& json) {
  using enum RealtimeEvent::Kind;
  const auto read = from_json<Message>(json);
  if (!read) return {};
  if (read->message == "AddTranscript") {
    return {TextDelta, read->metadata ? read->metadata->transcript : ""};
  }
  if (read->message == "Error") return {Error, read->reason.empty() ? read->type : read->reason};
  return {};
}

}  // namespace

// `parse` never reports a finished text, so the flush rule has to end an utterance after a pause.
Dialect speechmatics_dialect(const RealtimeConfig& config) {
  return {.label = fmt::format("Speechmatics ({})", config.model),
          .sample_rate = kSpeechRate,
          .flush_rule = FlushRule::AfterQuiet,
          .url = env_var("DORSK_SPEECHMATICS_RT_URL").value_or("wss://eu2.rt.speechmatics.com/v2"),
          .authorisation = {"Authorization", "Bearer " + config.api_key},
          .session_config = start_recognition(config),
          .encode = encode,
          .parse_realtime_event = parse};
}

}  // namespace dorsk::cloud
