/*
 * Drives the cloud file engine and the chat client against a local HTTP server and checks their
 * results, errors, waits and requests. A test queues its replies first; the server then hands out
 * one for each request, in order. Waits between attempts go through a manual clock, so they are
 * recorded instead of spent. The number and order of the replies are therefore part of what a test
 * checks: an attempt too many uses up a reply meant for a later call, or meets the server's stock
 * answer.
 */
#include <cmath>

#include "dorsk/base/channel.h"
#include "dorsk/base/text.h"
#include "dorsk/cloud/chat.h"
#include "dorsk/cloud/file_engine.h"
#include "dorsk/testing/http_server.h"
#include "dorsk/testing/manual_clock.h"
#include "dorsk/testing/testing.h"
#include "file/wav.h"

namespace dorsk::cloud {
namespace {

using namespace dorsk::testing;
using namespace std::string_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Kind = CoreError::Kind;
using Reply = HttpServer::Reply;

constexpr const char* kDiarizer = "gpt-4o-transcribe-diarize";

Reply reply(int status, std::string_view body = "", std::string_view headers = "") {
  return HttpServer::reply(status, body, headers);
}

struct ProviderTest : ::testing::Test {
  Channel<Reply> replies;
  // The handler runs for each request and reads `replies`, which is declared first so that it
  // outlives the server. It does not wait for a reply: an empty queue gives a 418 at once, so a
  // surplus request cannot hang the test.
  HttpServer server{[this](const auto&) { return replies.try_receive().value_or(reply(418)); }};
  // This clock moves on by itself when someone sleeps, so a wait of 30 s costs no time. A test
  // that must hold a wait open replaces it.
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(ManualClock::Sleep::Advances);
  FileEngineConfig config{.network = {net::HttpClient(), net::WebSocketClient(), clock},
                          .provider = models::cloud_provider_catalog().front(),
                          .model = "whisper-1",
                          .api_key = "sk-secret"};
  // One second of audio, which is why transcripts without times of their own end at 1 s.
  const Samples second = Samples(kSpeechRate, 0.25F);

  // The surplus slashes at the end must not reach the request: the first retry test expects the
  // target "/v1/audio/transcriptions".
  ProviderTest() { config.provider.base_url = server.url("/v1//"); }

  void answer_with(std::initializer_list<Reply> next) {
    for (const Reply& one : next) replies.send(one);
  }

  // Builds a new engine at each call, so a test can change `config` between calls and nothing is
  // remembered from one to the next. A test of what an engine remembers has to create its own.
  CoreResult<Transcript> transcribe(const TranscribeOptions& options = {}) const {
    return must(create_cloud_file_engine(config))->transcribe_long(second, kSpeechRate, options);
  }
};

TEST(Wav, IsCanonicalAndCutsTowardsZero) {
  // Samples beyond full scale are clipped and NaN becomes zero. 0.5 scales to 16383.5 and is cut
  // to 16383, not rounded up. The expected text needs its `s` suffix, as it contains zero bytes
  // that would end a plain literal.
  EXPECT_EQ(must(encode_wav_pcm16(Samples{1.5F, -2, 0.5F, NAN}, 16000)),
            "RIFF\x2C\0\0\0WAVEfmt \x10\0\0\0\1\0\1\0\x80\x3E\0\0\0\x7D\0\0\2\0\x10\0data\x08\0\0\0"
            "\xFF\x7F\x01\x80\xFF\x3F\0\0"s);
}

TEST_F(ProviderTest, WaitsAsToldBetweenAttemptsAndGivesOneResult) {
  answer_with(
      {reply(503), reply(429, "", "Retry-After: 7\r\n"), reply(200, R"({"text":" Hi. "})")});
  EXPECT_THAT(must(transcribe()),
              ElementsAre(TranscriptSegment{.text = "Hi.", .end = 1s, .source = SourceKind::File}));
  // The 503 names no delay and gets the first default of 500 ms; the 429 asks for 7 s and gets it.
  EXPECT_THAT(clock->sleeps(), ElementsAre(500ms, 7s));
  const auto requests = server.requests();
  EXPECT_EQ(requests.at(2).target, "/v1/audio/transcriptions");
  // A retry has to send the whole upload again. Comparing inside `EXPECT_TRUE` keeps the audio
  // bytes out of a failure's message.
  EXPECT_TRUE(requests.at(2).body == requests.at(0).body);
}

TEST_F(ProviderTest, BacksOffWithinBoundsUntilTheAttemptsAreUsedUp) {
  const ScopedEnv attempts("DORSK_CLOUD_RETRY_ATTEMPTS", "+5");
  // Five attempts leave four waits. The closed connection gives 500 ms. A `Retry-After` written as
  // a date is not used, so the default doubles to 1 s. The 120 s asked for are capped at 30 s. The
  // doubling counts that attempt too, so the next default is 4 s, not 2 s. The fifth failure is
  // returned without a wait.
  answer_with({{.close = true},
               reply(500, "", "Retry-After: Fri, 31 Dec 2027 23:59:59 GMT\r\n"),
               reply(502, "", "Retry-After: 120\r\n"),
               reply(504),
               reply(503)});
  EXPECT_EQ(error_of(transcribe()).kind, Kind::Network);
  EXPECT_THAT(clock->sleeps(), ElementsAre(500ms, 1s, 30s, 4s));
}

TEST_F(ProviderTest, SendsOnceWhatWaitingWillNotMendAndSaysWhatKindOfFailureItIs) {
  // A 501 is not repeated, unlike the other 5xx answers above, and neither is a 200 whose body
  // lacks the text.
  const std::pair<Reply, Kind> cases[] = {{reply(501), Kind::Network},
                                          {reply(404), Kind::Engine},
                                          {reply(401), Kind::LoginRequired},
                                          {reply(200, "{}"), Kind::Engine}};
  for (const auto& [answer, kind] : cases) {
    answer_with({answer});
    EXPECT_EQ(error_of(transcribe()).kind, kind) << answer.bytes;
  }
  // One request for each case shows that none was tried twice.
  EXPECT_EQ(server.requests().size(), std::size(cases));
}

TEST_F(ProviderTest, AFailureShowsNoSecretOfTheAddress) {
  config.provider.base_url = replace_all(server.url(), "//", "//user:password@");
  // One reply for each of the two calls below. The second quotes the key in its percent-encoded
  // form.
  answer_with({reply(404), reply(404, "no ?key=a%2Fsecret")});
  EXPECT_EQ(error_of(transcribe()).message,
            "cloud transcribe request: " + server.url("/audio/transcriptions: status code 404"));

  config.provider.protocol = models::CloudProtocol::Gemini;
  // The slash makes the encoded key, "a%2Fsecret", differ from the plain one, so removing only the
  // plain form would leave it in the message.
  config.api_key = "a/secret";
  EXPECT_EQ(error_of(transcribe()).message, "cloud request failed (HTTP 404): no ?key=…");
}

TEST_F(ProviderTest, AStopEndsTheWaitForTheNextAttempt) {
  // This clock stands still until it is advanced, which nobody does here, so only the stop can end
  // the wait. Both pointers are replaced, so that the test watches the clock that the engine
  // sleeps on.
  config.network.clock = clock = std::make_shared<ManualClock>();
  answer_with({reply(503)});
  Thread caller("caller", [&](const std::stop_token& stop) {
    config.use.stop = stop;
    EXPECT_EQ(error_of(transcribe()).kind, Kind::Network);
  });
  // The stop must come during the wait, not before the request. Once the sleep is seen, leaving
  // the test ends `caller`, and its stop token ends the sleep.
  EXPECT_TRUE(eventually([&] { return !clock->sleeps().empty(); }));
}

TEST_F(ProviderTest, ReportsARepeatedFailureOnce) {
  std::vector<std::string> reported;
  config.use.error_observer = [&](const std::string& text) { reported.push_back(text); };
  // All four calls share this engine, because it has to remember what it last reported.
  const auto engine = must(create_cloud_file_engine(config));
  // The second 401 repeats the first and stays silent. The blank text counts as a success and
  // clears the memory, so the last 401 is reported again.
  answer_with({reply(401), reply(401), reply(200, R"({"text":" "})"), reply(401)});
  for (int i = 0; i < 4; ++i)
    EXPECT_THAT(engine->transcribe(second, kSpeechRate).value_or(Transcript()), IsEmpty());
  EXPECT_THAT(reported, ElementsAre("Требуется вход", "Требуется вход"));
}

TEST_F(ProviderTest, RefusesAnUnusableModelOrKeyBeforeSending) {
  const std::array<const char*, 3> cases[] = {
      {"whisper-2", "key", "openai has no model whisper-2"},
      {"gpt-realtime", "key", "gpt-realtime does not support file transcription"},
      {"whisper-1", "   ", "OpenAI needs an API key"},
      {"whisper-1", "a\nb", "the API key for OpenAI contains control characters"}};
  for (const auto& [model, key, message] : cases) {
    config.model = model;
    config.api_key = key;
    EXPECT_EQ(error_of(create_cloud_file_engine(config)).message, message);
  }
  // The client accepts any key when it is built and refuses this one at the request. Sent as it
  // is, its line break would start a header of its own.
  const ChatClient chat{net::HttpClient(), config.provider, "a\r\nb: c"};
  EXPECT_EQ(error_of(chat.request_chat_completion("", "")).kind, Kind::Engine);
  EXPECT_THAT(server.requests(), IsEmpty());
}

TEST_F(ProviderTest, ADiarizedStreamReportsProgressAndSurvivesOddEvents) {
  config.model = kDiarizer;
  // The comment line, the broken JSON and the blank text are skipped, and "C" uses up no speaker
  // number. A start of -3 or 1e300 falls back to the default start. The segment without a speaker
  // gets a number of its own, so "b" is speaker 1.
  answer_with({reply(200, R"(: comment
data:{"type":"transcript.text.segment","start":-3,"end":0.5,"text":"a","speaker":"B"}
data: {broken
data: {"type":"transcript.text.segment","start":0.5,"text":" ","speaker":"C"}
data: {"type":"transcript.text.segment","start":1e300,"end":7,"text":"b"}
data: [DONE])")});
  std::vector<std::uint32_t> progress;
  const Transcript segments =
      must(transcribe({.progress = [&](std::uint32_t p) { progress.push_back(p); }}));
  EXPECT_THAT(
      segments,
      ElementsAre(
          TranscriptSegment{.text = "a", .speaker = 0, .end = 500ms, .source = SourceKind::File},
          TranscriptSegment{
              .text = "b", .speaker = 1, .end = 7s, .utterance = 1, .source = SourceKind::File}));
  // The first segment ends at 0.5 s of one second, hence 50. The last claims to end at 7 s, past
  // the recording, and is held at 99; 100 is kept for the finished transcript.
  EXPECT_THAT(progress, ElementsAre(50, 99, 100));
}

TEST_F(ProviderTest, HalfADiarizedStreamIsAFailureAndAnEmptyOneIsAskedAgain) {
  config.model = kDiarizer;
  const std::string start = "data: {\"type\":\"transcript.text.segment\",\"text\":\"a\"}\n";
  // Four replies for three calls. An error event and a connection cut before its 999 bytes each
  // fail at once, although a segment had arrived. A stream that ends properly without segments
  // leads to a second request, which may be answered by plain JSON.
  answer_with({reply(200, start + R"(data: {"type":"error","error":{"message":"overloaded"}})"),
               {"HTTP/1.1 200 OK\r\nContent-Length: 999\r\n\r\n" + start, true},
               reply(200, "data: [DONE]\n"),
               reply(200, R"({"segments":[{"text":"whole"}]})")});
  EXPECT_EQ(error_of(transcribe()).message, "cloud diarize stream read: overloaded");
  EXPECT_THAT(error_of(transcribe()).message, HasSubstr("cloud diarize stream read: "));
  EXPECT_EQ(must(transcribe()).at(0).text, "whole");
}

TEST_F(ProviderTest, AChatReplyIsItsFirstChoiceOrAnErrorWithoutTheKey) {
  const ChatClient chat{net::HttpClient(), config.provider, config.api_key};
  // Text keeps its outer spaces and a reply without choices is empty. A null content is an error,
  // with the refusal as its reason if there is one. The client does not repeat a 503: a second
  // request would have met the 418.
  const std::pair<Reply, const char*> cases[] = {
      {reply(200, R"({"choices":[{"message":{"content":" a "}},{"message":{}}]})"), " a "},
      {reply(200, "{}"), ""},
      {reply(200, R"({"choices":[{"message":{"content":"a","refusal":null}}]})"), "a"},
      {reply(200, R"({"choices":[{"message":{"content":null,"refusal":"No, sk-secret."}}]})"),
       "engine: cloud model refused: No, …."},
      {reply(200, R"({"choices":[{"message":{"content":null,"tool_calls":[]}}]})"),
       "engine: cloud model answered without text"},
      {reply(401, "bad key sk-secret"), "engine: cloud request failed (HTTP 401): bad key …"},
      {reply(503, "busy"), "network: cloud request failed (HTTP 503): busy"}};
  for (const auto& [answer, expected] : cases) {
    answer_with({answer});
    const auto text = chat.request_chat_completion("s", "u");
    EXPECT_EQ(text ? *text : format_core_error(text.error()), expected);
  }
  answer_with({reply(200, R"({"choices":[{"message":{"content":7}}]})")});
  EXPECT_THAT(error_of(chat.request_chat_completion("s", "u")).message,
              HasSubstr("cloud response wasn't the expected JSON: "));

  // Audio that a chat completion transcribes has no empty reply to fall back on.
  config.provider.protocol = models::CloudProtocol::Chat;
  answer_with({reply(200, R"({"choices":[{"message":{"content":null}}]})")});
  EXPECT_THAT(error_of(transcribe()).message,
              HasSubstr("cloud response wasn't the expected JSON: "));
}

TEST_F(ProviderTest, AStreamedChatReplyCountsOnlyWhenItIsComplete) {
  const ChatClient chat{net::HttpClient(), config.provider, config.api_key};
  // Either "[DONE]" or a finish reason completes an answer. Without one the text already received
  // is not returned, and an error event counts even if "[DONE]" follows.
  const std::pair<const char*, const char*> endings[] = {
      {"data: [DONE]\r\n", "a"},
      {R"(data: {"choices":[{"delta":{"content":null},"finish_reason":"stop"}]})", "a"},
      {"", "cloud chat stream read: the stream ended before the answer did"},
      {"data: {\"error\":{\"message\":\"overloaded\"}}\ndata: [DONE]\n",
       "cloud chat stream read: overloaded"},
      {"\xFF\n", "cloud chat stream read: stream did not contain valid UTF-8"}};
  for (const auto& [ending, expected] : endings) {
    answer_with(
        {reply(200, "data:{\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\r\n\r\n"s + ending)});
    const auto text = chat.stream_chat_completion("s", "u", [](std::string_view) {});
    EXPECT_EQ(text ? *text : text.error().message, expected);
  }
}

TEST_F(ProviderTest, AStreamThatIsOnlyARefusalFailsWithItWithoutTheKey) {
  const ChatClient chat{net::HttpClient(), config.provider, config.api_key};
  // The refusal arrives in two pieces that have to be joined before it is reported.
  const std::string refusal =
      "data: {\"choices\":[{\"delta\":{\"content\":null,\"refusal\":\"No, \"}}]}\n\n"
      "data: {\"choices\":[{\"delta\":{\"refusal\":\"sk-secret.\"}}]}\n\n";
  // An unfinished stream is reported as such, even when it holds a refusal.
  const std::pair<std::string, const char*> cases[] = {
      {refusal + "data: [DONE]\n", "engine: cloud model refused: No, …."},
      {refusal, "engine: cloud chat stream read: the stream ended before the answer did"},
      // Text beside a refusal is the answer.
      {refusal + "data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\n\ndata: [DONE]\n", "a"}};
  for (const auto& [stream, expected] : cases) {
    answer_with({reply(200, stream)});
    std::string pieces;
    const auto text =
        chat.stream_chat_completion("s", "u", [&](std::string_view piece) { pieces += piece; });
    EXPECT_EQ(text ? *text : format_core_error(text.error()), expected);
    // The callback gets pieces of the answer only; a refusal never reaches it.
    EXPECT_EQ(pieces, text ? *text : "");
  }
}

}  // namespace
}  // namespace dorsk::cloud
