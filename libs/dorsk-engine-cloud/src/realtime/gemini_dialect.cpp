/*
 * Speaks the Gemini Live protocol, using it for transcription of the user's speech. The set-up
 * message asks for input transcription and may carry a language hint; after that only audio is
 * sent. Incoming messages give text deltas or errors and no end of an utterance, which is why the
 * dialect uses FlushRule::AfterQuiet.
 */
#include "dorsk/base/encoding.h"
#include "dorsk/base/environment.h"
#include "realtime/dialect.h"

namespace dorsk::cloud {
namespace {

constexpr const char* kDefaultUrl =
    "wss://generativelanguage.googleapis.com/ws/"
    "google.ai.generativelanguage.v1beta.GenerativeService.BidiGenerateContent";

constexpr std::pair<std::string_view, std::string_view> kLanguageNames[] = {
    {"zh", "Mandarin Chinese"},
    {"en", "English"},
    {"ja", "Japanese"},
    {"ko", "Korean"},
    {"yue", "Cantonese"}};

Json language_hint(std::string_view language) {
  const std::string text = fmt::format(
      "The user is speaking {0}. Transcribe their speech accurately and verbatim in {0}; do not "
      "translate.",
      language);
  return Json::object({{"parts", Json::array({Json::object({{"text", text}})})}});
}

Json setup_of(const RealtimeConfig& config) {
  Json setup = Json::object(
      {{"model", "models/" + config.model},
       {"generationConfig", Json::object({{"responseModalities", Json::array({"AUDIO"})}})},
       {"inputAudioTranscription", Json::object()}});
  for (const auto& [code, name] : kLanguageNames) {
    // An absent option equals no code, and a code outside the table adds no instruction. "yue"
    // gives a hint that names Cantonese.
    if (text_option(config.options, "language") == code)
      setup.set("systemInstruction", language_hint(name));
  }
  return Json::object({{"setup", std::move(setup)}});
}

// Text, RequestResponse and Finish have no message here, so the worker writes nothing for them.
// The rate in the MIME type has to agree with the dialect's sample_rate, to which the session
// resamples.
std::optional<net::WebSocketMessage> encode(const RealtimeCommand& command) {
  if (command.kind != RealtimeCommand::Kind::Audio) return std::nullopt;
  const Json audio =
      Json::object({{"data", to_base64(command.data)}, {"mimeType", "audio/pcm;rate=16000"}});
  return json_message(Json::object({{"realtimeInput", Json::object({{"audio", audio}})}}));
}

// The model's own reply falls through to Ignored. Any further field read here also needs a
// matching entry in the dialect's keywords, or its messages are dropped before they are parsed.
RealtimeEvent parse(const Json& message) {
  if (const auto text = message["serverContent"]["inputTranscription"]["text"].as_string()) {
    return {RealtimeEvent::Kind::TextDelta, std::string(*text)};
  }
  if (const auto error = message["error"]["message"].as_string()) {
    return {RealtimeEvent::Kind::Error, std::string(*error)};
  }
  return {};
}

}  // namespace

Dialect gemini_dialect(const RealtimeConfig& config) {
  return {.label = fmt::format("Gemini Live ({})", config.model),
          .sample_rate = kSpeechRate,
          .flush_rule = FlushRule::AfterQuiet,
          .url = env_var("DORSK_GEMINI_LIVE_URL").value_or(kDefaultUrl),
          .authorisation = {"x-goog-api-key", config.api_key},
          .session_config = setup_of(config),
          .encode = encode,
          .parse_realtime_event = parse,
          .keywords = {"inputTranscription", "\"error\""}};
}

}  // namespace dorsk::cloud
