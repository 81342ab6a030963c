/*
 * Transcribes a WAV by sending it base64-encoded inside a JSON request, next to a prompt that asks
 * for the spoken words. The two public functions build different request shapes but share the
 * prompt, the temperature rule and post, which sends with retries and returns the body. They also
 * differ in where the key goes: into the query for Gemini, into a header for chat completions.
 */
#include "file/language_models.h"

#include "dorsk/base/encoding.h"
#include "dorsk/base/text.h"
#include "file/retry.h"

namespace dorsk::cloud {
namespace {

// Language and context are added only when present; a "prompt" option of mere spaces adds nothing.
std::string transcription_prompt(const FileEngineConfig& config) {
  std::string prompt =
      "Transcribe the audio exactly as spoken, verbatim. Output only the transcript text — no "
      "commentary, labels, or quotation marks.";
  if (!config.use.language.empty()) {
    prompt += fmt::format(" The audio language is \"{}\".", config.use.language);
  }
  const std::string context = text_option(config.options, "prompt").value_or("");
  if (!is_blank(context))
    prompt += fmt::format(" Context for spelling names and terms: {}", trim(context));
  return prompt;
}

// An absent option gives no value, so the request leaves the temperature to the provider. An
// option that is present but yields no number counts as 0, and a 0 is sent.
std::optional<double> temperature_of(const OptionMap& options) {
  if (!options.contains("temperature")) return std::nullopt;
  return number_option(options, "temperature").value_or(0);
}

CoreResult<std::string> post(const FileEngineConfig& config, std::string_view path,
                             const Json& body, const net::Headers& credentials) {
  const std::string text = body.dump();
  auto request = provider_request(config.provider, path, "application/json", {}, config.use.stop);
  // The body borrows `text`, which therefore has to live until the last attempt is over.
  request.body.borrow(text);
  request.headers.insert(request.headers.end(), credentials.begin(), credentials.end());
  // TRY takes off the outer result. The exchange inside may still hold a transport error or a bad
  // status, which classify_cloud_response turns into a failure.
  return classify_cloud_response(TRY(send_with_retries(config, request)), config.api_key);
}

struct Part {
  std::string text;
};
struct Content {
  std::vector<Part> parts;
};
struct Candidate {
  Content content;
};
struct Generated {
  std::vector<Candidate> candidates;
};

void read_fields(RecordReader& reader, Part& out) { reader.optional("text", out.text); }
void read_fields(RecordReader& reader, Content& out) { reader.optional("parts", out.parts); }
// A candidate without "content" fails the whole parse, while a content without "parts" just has no
// text.
void read_fields(RecordReader& reader, Candidate& out) { reader.required("content", out.content); }
void read_fields(RecordReader& reader, Generated& out) {
  reader.optional("candidates", out.candidates);
}

}  // namespace

CoreResult<std::string> transcribe_gemini(const FileEngineConfig& config, std::string_view wav) {
  const Json audio = Json::object({{"mimeType", "audio/wav"}, {"data", to_base64(wav)}});
  const Json parts = Json::array({Json::object({{"text", transcription_prompt(config)}}),
                                  Json::object({{"inlineData", audio}})});
  Json body = Json::object(
      {{"contents", Json::array({Json::object({{"role", "user"}, {"parts", parts}})})}});
  if (const auto temperature = temperature_of(config.options)) {
    body.set("generationConfig", Json::object({{"temperature", temperature}}));
  }
  // Model and key are percent-encoded, as a character such as "&" or "?" in them would otherwise
  // change how the address is split.
  const std::string path =
      fmt::format("/models/{}:generateContent?key={}", percent_encode(config.model),
                  percent_encode(config.api_key));

  const auto answer =
      TRY(parse_cloud_answer<Generated>(TRY(post(config, path, body, {})), config.api_key));
  std::string text;
  // No candidates means empty text and not an error; the file engine makes an empty transcript of
  // it.
  if (answer.candidates.empty()) return text;
  // The parts of the first candidate are joined without a separator: "Hel" and "lo" give "Hello".
  for (const Part& part : answer.candidates.front().content.parts) text += part.text;
  return text;
}

CoreResult<std::string> transcribe_chat_audio(const FileEngineConfig& config,
                                              std::string_view wav) {
  const Json audio = Json::object({{"data", to_base64(wav)}, {"format", "wav"}});
  const Json content =
      Json::array({Json::object({{"type", "input_audio"}, {"input_audio", audio}}),
                   Json::object({{"type", "text"}, {"text", transcription_prompt(config)}})});
  Json body = Json::object(
      {{"model", config.model},
       {"messages", Json::array({Json::object({{"role", "user"}, {"content", content}})})}});
  if (const auto temperature = temperature_of(config.options)) body.set("temperature", temperature);

  const net::Headers credentials{authorisation(config.provider, config.api_key)};
  // Uses the default NullContent::Malformed, so a null content is reported as unexpected JSON.
  return parse_chat_completion(TRY(post(config, "/chat/completions", body, credentials)),
                               config.api_key);
}

}  // namespace dorsk::cloud
