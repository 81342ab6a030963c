/*
 * Speaks the OpenAI realtime protocol in four modes: transcription, translation, a model that
 * answers beside the transcript, and an assistant whose answer is the main text. The mode decides
 * the URL, the session settings, the flush rule and which line an incoming event belongs to, so
 * these must be changed together. openai_dialect binds the mode into encode and parse, which then
 * fit the signatures that Dialect expects.
 */
#include "dorsk/base/encoding.h"
#include "dorsk/base/environment.h"
#include "dorsk/base/json_reader.h"
#include "dorsk/base/text.h"
#include "dorsk/cloud/param_lists.h"
#include "realtime/dialect.h"

namespace dorsk::cloud {
namespace {

using enum RealtimeMode;

// Used both for the declared input format and for the dialect's sample_rate; if the two differed,
// the server would read the PCM at the wrong speed.
constexpr std::uint32_t kRate = 24000;

std::string_view mode_name(RealtimeMode mode) {
  switch (mode) {
    case Model: return "Model";
    case Assist: return "Assist";
    case Translation: return "Translation";
    case Transcription: break;
  }
  return "Transcription";
}

// Follows from what parse can yield. Translation brings only deltas, so a pause must end the
// utterance. Model completes a transcript and an answer separately, hence Paired. The other two
// modes have one line with its own done event.
FlushRule flush_rule_of(RealtimeMode mode) {
  if (mode == Translation) return FlushRule::AfterQuiet;
  return mode == Model ? FlushRule::Paired : FlushRule::OnFinal;
}

/// Keeps the query that `base` has, and drops its fragment.
std::string join_realtime_url(std::string_view base, std::string_view path,
                              std::string_view query) {
  // With base "host/rt?x=1#top", path "/translations" and query "model=m", the result is
  // "host/rt/translations?x=1&model=m". The fragment goes first, so that a '?' inside it is not
  // taken for the start of the query.
  base = trim(base.substr(0, base.find('#')));
  const std::string_view prefix = base.substr(0, base.find('?'));
  // Without a '?', prefix is the whole base and prefix.size() + 1 lies past its end, where substr
  // would throw; std::min turns that into an empty query.
  const std::string_view existing = base.substr(std::min(prefix.size() + 1, base.size()));
  return fmt::format("{}{}?{}{}{}", prefix, path, existing, existing.empty() ? "" : "&", query);
}

// A URL in the config wins over the environment variable, which wins over the built-in address.
// Transcription puts no model into the URL; audio_input names it in the session instead.
std::string url_of(const RealtimeConfig& config) {
  std::string base = config.url.value_or("");
  if (is_blank(base)) {
    base = env_var("DORSK_OPENAI_REALTIME_URL").value_or("wss://api.openai.com/v1/realtime");
  }
  if (config.mode == Transcription) return join_realtime_url(base, "", "intent=transcription");
  return join_realtime_url(base, config.mode == Translation ? "/translations" : "",
                           "model=" + percent_encode(config.model));
}

/// Null when it is off.
Json noise_reduction(const OptionMap& options) {
  const std::string type = text_option(options, "noise_reduction").value_or("near_field");
  return type == "off" ? Json() : Json::object({{"type", type}});
}

// Any vad_type other than "semantic_vad", including none, selects server_vad. The threshold and
// the two durations apply to server_vad alone, the eagerness to semantic_vad alone.
Json turn_detection(const OptionMap& options) {
  if (text_option(options, "vad_type") == "semantic_vad") {
    return Json::object({{"type", "semantic_vad"},
                         {"eagerness", text_option(options, "vad_eagerness").value_or("auto")}});
  }
  return Json::object(
      {{"type", "server_vad"},
       {"threshold", number_option(options, "vad_threshold").value_or(0.5)},
       {"prefix_padding_ms", integer_option(options, "vad_prefix_padding_ms").value_or(300)},
       {"silence_duration_ms", integer_option(options, "vad_silence_ms").value_or(500)}});
}

// Each hint key is both the option's name and the name of the setting. Blank options are common
// input, so an empty hint is left out rather than sent as "".
Json transcription(std::string_view model, const OptionMap& options,
                   std::initializer_list<std::string_view> hint_keys) {
  Json settings = Json::object({{"model", model}});
  for (const std::string_view key : hint_keys) {
    const std::string hint = text_option(options, key).value_or("");
    if (!hint.empty()) settings.set(key, hint);
  }
  return settings;
}

// In Transcription mode config.model does the transcribing. In Model mode it is the model that
// answers, so the transcript needs a separate one, and the server is told to respond after each
// turn without letting new speech interrupt a response. Assist asks for no transcript, which
// leaves the main line to the answer.
Json audio_input(const RealtimeConfig& config) {
  Json turns = turn_detection(config.options);
  Json input = Json::object({{"format", Json::object({{"type", "audio/pcm"}, {"rate", kRate}})}});
  if (config.mode == Transcription) {
    input.set("transcription", transcription(config.model, config.options, {"language", "prompt"}));
  } else if (config.mode == Model) {
    input.set("transcription", transcription("gpt-4o-transcribe", config.options, {"language"}));
    turns.set("create_response", true);
    turns.set("interrupt_response", false);
  }
  input.set("turn_detection", std::move(turns));
  // Off means that the key is absent here, whereas translation_audio sends an explicit null.
  if (Json noise = noise_reduction(config.options); !noise.is_null()) {
    input.set("noise_reduction", std::move(noise));
  }
  return input;
}

Json translation_audio(const OptionMap& options) {
  const Json input =
      Json::object({{"transcription", transcription("gpt-realtime-whisper", options, {})},
                    {"noise_reduction", noise_reduction(options)}});
  const std::string language = text_option(options, "target_language").value_or("en");
  return Json::object({{"input", input}, {"output", Json::object({{"language", language}})}});
}

Json session_of(const RealtimeConfig& config) {
  if (config.mode == Translation)
    return Json::object({{"audio", translation_audio(config.options)}});
  const Json audio = Json::object({{"input", audio_input(config)}});
  if (config.mode == Transcription)
    return Json::object({{"type", "transcription"}, {"audio", audio}});
  // Only an absent option gets the default; an empty string is sent as it is.
  const auto instructions = text_option(config.options, "instructions");
  return Json::object(
      {{"type", "realtime"},
       {"output_modalities", Json::array({"text"})},
       {"instructions", instructions ? *instructions : kDefaultTranscriptionInstructions},
       {"audio", audio}});
}

Json user_message(std::string_view text) {
  const Json content = Json::object({{"type", "input_text"}, {"text", text}});
  return Json::object({{"type", "message"}, {"role", "user"}, {"content", Json::array({content})}});
}

net::WebSocketMessage encode(RealtimeMode mode, const RealtimeCommand& command) {
  using enum RealtimeCommand::Kind;
  switch (command.kind) {
    case Audio: {
      const char* type =
          mode == Translation ? "session.input_audio_buffer.append" : "input_audio_buffer.append";
      // JSON cannot carry raw bytes, so the PCM travels as base64.
      return json_message(Json::object({{"type", type}, {"audio", to_base64(command.data)}}));
    }
    case Text:
      return json_message(Json::object(
          {{"type", "conversation.item.create"}, {"item", user_message(command.data)}}));
    case RequestResponse: return json_message(Json::object({{"type", "response.create"}}));
    case Finish: break;
  }
  return {net::WebSocketMessage::Kind::Text, R"({ "type": "session.finish" })"};
}

struct ErrorDetails {
  std::string message;
};

struct Event {
  std::string type;
  std::string delta;
  std::string transcript;
  std::string text;
  std::optional<ErrorDetails> error;
};

void read_fields(RecordReader& reader, ErrorDetails& error) {
  reader.optional("message", error.message);
}

void read_fields(RecordReader& reader, Event& event) {
  // The one field a message must have; without it from_json fails and parse returns Ignored. The
  // others keep their empty defaults.
  reader.required("type", event.type);
  reader.optional("delta", event.delta);
  reader.optional("transcript", event.transcript);
  reader.optional("text", event.text);
  reader.optional("error", event.error);
}

RealtimeEvent parse(RealtimeMode mode, const Json& message) {
  using enum RealtimeEvent::Kind;
  const auto event = from_json<Event>(message);
  if (!event) return {};
  const std::string& type = event->type;
  const std::string failure = event->error ? event->error->message : "";
  // Decides where response text goes. In Assist it is the main line and its done event completes
  // the utterance; in Model it is the second line under the transcript.
  const bool answer_is_main = mode == Assist;

  if (type == "conversation.item.input_audio_transcription.delta") return {TextDelta, event->delta};
  if (type == "conversation.item.input_audio_transcription.completed")
    return {TextDone, event->transcript};
  if (type == "conversation.item.input_audio_transcription.failed") return {Failed, failure};
  if (type == "session.output_transcript.delta") return {TextDelta, event->delta};
  if (type == "session.input_transcript.delta") return {AuxDelta, event->delta};
  if (type == "response.output_text.delta")
    return {answer_is_main ? TextDelta : AuxDelta, event->delta};
  if (type == "response.output_text.done")
    return {answer_is_main ? TextDone : AuxDone, event->text};
  if (type == "error") return {Error, failure};
  return {};
}

}  // namespace

// The exact name is tested first, because it also starts with "gpt-realtime" and would otherwise
// count as Model. Assist is never derived from a name; a caller has to choose it.
RealtimeMode realtime_mode_of(std::string_view model) {
  if (model == "gpt-realtime-translate") return Translation;
  return model.starts_with("gpt-realtime") ? Model : Transcription;
}

Dialect openai_dialect(const RealtimeConfig& config) {
  return {
      .label = fmt::format("OpenAI {} ({})", config.model, mode_name(config.mode)),
      .sample_rate = kRate,
      .flush_rule = flush_rule_of(config.mode),
      .url = url_of(config),
      .authorisation = {"Authorization", "Bearer " + config.api_key},
      .session_config = Json::object({{"type", "session.update"}, {"session", session_of(config)}}),
      .encode = std::bind_front(encode, config.mode),
      .parse_realtime_event = std::bind_front(parse, config.mode)};
}

}  // namespace dorsk::cloud
