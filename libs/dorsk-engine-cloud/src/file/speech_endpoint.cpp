/*
 * Transcribes through a multipart upload, giving plain text, speaker turns in one answer, or
 * speaker turns as a stream. All three start from transcription_form and send through upload,
 * which picks between the API key and the tokens of the managed service. The two whole answers are
 * checked and parsed by request_transcription. The stream is read event by event and, if it brings
 * no segment, the audio is sent again for a whole answer. Both diarized ways gather their turns in
 * a DiarizedTranscript.
 */
#include "file/speech_endpoint.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "dorsk/base/text.h"
#include "dorsk/net/event_stream.h"
#include "dorsk/net/multipart.h"
#include "dorsk/net/url.h"
#include "file/retry.h"

namespace dorsk::cloud {
namespace {

/// The shortest digits that read back as the same number, without an exponent.
std::string plain_decimal(double value) {
  // Large enough for every finite double in fixed notation: the largest has 309 digits, and the
  // smallest, 5e-324, takes 326 characters.
  std::array<char, 400> digits;
  return {digits.begin(),
          std::to_chars(digits.begin(), digits.end(), value, std::chars_format::fixed).ptr};
}

net::MultipartForm transcription_form(const FileEngineConfig& config) {
  net::MultipartForm form("----dorskMultipartBoundaryqZ3xK9pLrT8vB2");
  const std::string prompt = text_option(config.options, "prompt").value_or("");
  const double temperature = number_option(config.options, "temperature").value_or(0);
  form.add_field("model", config.model);
  if (!config.use.language.empty()) form.add_field("language", config.use.language);
  if (!is_blank(prompt)) form.add_field("prompt", trim(prompt));
  // A temperature of 0, which also stands for an absent one, is left out of the form.
  if (temperature > 0) form.add_field("temperature", plain_decimal(temperature));
  // The format must match the type that is parsed later: "json" brings the text of a PlainAnswer,
  // "diarized_json" the segments of a DiarizedAnswer.
  form.add_field("response_format", is_diarizing(config) ? "diarized_json" : "json");
  if (is_diarizing(config)) form.add_field("chunking_strategy", "auto");
  return form;
}

/// With a token of the managed service, which is refreshed once if it is rejected.
CoreResult<Exchange> send_with_access(const FileEngineConfig& config,
                                      const net::HttpRequest& request) {
  std::string token;
  // Runs before every attempt, so a retry after a long wait takes the token that is current then.
  // `token` lies outside the lambda to remember which one was sent last.
  const auto authorise = [&](net::HttpRequest& attempt) -> CoreResult<> {
    token = TRY(config.access_source->current_token());
    attempt.headers.push_back({"Authorization", "Bearer " + token});
    return {};
  };
  auto first = send_with_retries(config, request, authorise);
  // An exchange that holds a transport error maps to an error, which is unequal to 401, so it is
  // returned here too. A 401 is not retried by send_with_retries and arrives at once.
  if (!first || first->map(&net::HttpResponse::status) != 401) return first;
  // Names the rejected token. The result is checked for failure only, as the second round gets its
  // token through current_token again.
  TRY(config.access_source->refreshed_token(token));
  return send_with_retries(config, request, authorise);
}

/// The provider's last answer, whatever its status.
CoreResult<net::HttpResponse> upload(const FileEngineConfig& config, const net::MultipartForm& form,
                                     std::string_view wav) {
  auto request = provider_request(config.provider, "/audio/transcriptions", form.content_type(),
                                  form.with_file("audio.wav", "audio/wav", wav), config.use.stop);
  // Exactly one kind of authorisation is added: the key here, or a token by send_with_access for
  // each attempt.
  if (!config.access_source)
    request.headers.push_back(authorisation(config.provider, config.api_key));
  Exchange exchange = TRY(config.access_source ? send_with_access(config, request)
                                               : send_with_retries(config, request));
  if (exchange) return std::move(*exchange);
  return failure_for(exchange.error())("cloud transcribe request: {}", exchange.error().message);
}

/// The address of a user's endpoint may hold a password.
std::string without_credentials(std::string_view address) {
  // Only scheme, host, port and path are put back, which leaves out user, password and query. An
  // address that does not parse is replaced by a default Url and not quoted.
  const net::Url url = net::Url::parse(address).value_or(net::Url());
  return fmt::format("{}://{}:{}{}", url.scheme, url.host, url.port, url.path);
}

// `Answer` needs a read_fields overload, as parse_cloud_answer fills it from the JSON.
template <class Answer>
CoreResult<Answer> request_transcription(const FileEngineConfig& config, std::string_view wav) {
  net::HttpResponse response = TRY(upload(config, transcription_form(config), wav));
  const int status = response.status();
  // Comes before the general check so that a rejected key or token asks for a login. With
  // send_with_access, the token has already been refreshed once by then.
  if (status == 401) return fail(CoreError(CoreError::Kind::LoginRequired));
  if (status == 403 && config.access_source)
    return engine_failure("cloud transcribe request: HTTP 403");
  if (status >= 400) {
    return failure_for(status)("cloud transcribe request: {}: status code {}",
                               without_credentials(response.url()), status);
  }
  const auto body = response.read_all();
  if (!body) return network_failure("cloud response: {}", body.error().message);
  return parse_cloud_answer<Answer>(*body, config.api_key);
}

struct PlainAnswer {
  std::string text;
};

struct Turn {
  double start = 0;
  double end = 0;
  std::string speaker;
  std::string text;
};

struct DiarizedAnswer {
  std::vector<Turn> segments;
};

void read_fields(RecordReader& reader, PlainAnswer& answer) {
  reader.required("text", answer.text);
}

void read_fields(RecordReader& reader, Turn& turn) {
  reader.optional("start", turn.start);
  reader.optional("end", turn.end);
  reader.optional("speaker", turn.speaker);
  reader.optional("text", turn.text);
}

void read_fields(RecordReader& reader, DiarizedAnswer& answer) {
  reader.optional("segments", answer.segments);
}

// A missing end falls back to the start, which gives a turn of no length and not one that ends
// before it begins.
Turn turn_of_event(const Json& event) {
  const double start = event["start"].as_f64().value_or(0);
  return {start, event["end"].as_f64().value_or(start),
          std::string(event["speaker"].as_string().value_or("")),
          std::string(event["text"].as_string().value_or(""))};
}

/// A time that cannot be one counts as 0.
Duration provider_time(double seconds) {
  const Duration time = duration_from_seconds(seconds);
  return time == Duration::max() ? 0s : time;
}

// Turns provider turns into segments, in order of arrival. A speaker's number is the index of its
// label in speaker_labels, so labels may be appended but not reordered.
struct DiarizedTranscript {
  std::vector<std::string> speaker_labels;
  Transcript segments;

  /// False for a turn without words, which is left out.
  bool collect_diarized_segment(const Turn& turn) {
    if (is_blank(turn.text)) return false;
    // An unknown label gives the index just past the end, which becomes valid once the label is
    // added. Labels B, A, B give speakers 0, 1, 0. Turns without a speaker share the empty label.
    const std::size_t speaker =
        std::ranges::find(speaker_labels, turn.speaker) - speaker_labels.begin();
    if (speaker == speaker_labels.size()) speaker_labels.push_back(turn.speaker);
    segments.push_back({.text = std::string(trim(turn.text)),
                        .speaker = speaker,
                        .start = provider_time(turn.start),
                        .end = provider_time(turn.end),
                        .utterance = segments.size(),
                        .source = SourceKind::File});
    return true;
  }
};

/// Stays below 100, which is kept for the end of the stream.
std::uint32_t percent_heard(Duration reached, Duration length) {
  // The minimum of 1 ms avoids a division by zero for empty audio. With 45 s reached out of 60 s
  // the result is 75.
  const double share = to_seconds(reached) / to_seconds(std::max<Duration>(length, 1ms));
  return static_cast<std::uint32_t>(std::min(share * 100, 99.0));
}

}  // namespace

bool is_diarizing(const FileEngineConfig& config) {
  return config.provider.protocol == models::CloudProtocol::OpenAi &&
         config.model == "gpt-4o-transcribe-diarize";
}

CoreResult<std::string> transcribe_openai_plain(const FileEngineConfig& config,
                                                std::string_view wav) {
  return TRY(request_transcription<PlainAnswer>(config, wav)).text;
}

CoreResult<Transcript> transcribe_openai_diarized(const FileEngineConfig& config,
                                                  std::string_view wav) {
  const auto answer = TRY(request_transcription<DiarizedAnswer>(config, wav));
  DiarizedTranscript transcript;
  for (const Turn& turn : answer.segments) transcript.collect_diarized_segment(turn);
  return std::move(transcript.segments);
}

CoreResult<Transcript> transcribe_openai_diarized_stream(
    const FileEngineConfig& config, std::string_view wav, Duration length,
    const std::function<void(std::uint32_t)>& progress) {
  net::MultipartForm form = transcription_form(config);
  form.add_field("stream", "true");
  net::HttpResponse response = TRY(upload(config, form, wav));
  if (const int status = response.status(); status >= 400) {
    return failure_for(status)("cloud transcribe failed (HTTP {}): {}", status,
                               error_excerpt(response, config.api_key));
  }

  DiarizedTranscript transcript;
  // A failure returned by the callback ends the reading and comes back in `read`; the segments
  // gathered up to then are dropped.
  const auto read = net::read_event_stream(response, [&](std::string_view data) -> Result<> {
    // Data that is not JSON becomes null, which is neither an error nor a segment, so it is passed
    // over.
    const Json event = Json::parse(data).value_or(Json());
    TRY(check_stream_event(event, config.api_key));
    // The turn must be collected before `progress` is tested; in the other order, a call without a
    // callback would gather nothing.
    if (event["type"] == "transcript.text.segment" &&
        transcript.collect_diarized_segment(turn_of_event(event)) && progress) {
      progress(percent_heard(transcript.segments.back().end, length));
    }
    return {};
  });
  if (!read) return engine_failure("cloud diarize stream read: {}", read.error());
  if (progress) progress(100);
  // A compatible server may not know how to stream.
  if (transcript.segments.empty()) return transcribe_openai_diarized(config, wav);
  return std::move(transcript.segments);
}

}  // namespace dorsk::cloud
