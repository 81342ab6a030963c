/*
 * Checks the realtime code in layers: dialects that turn settings and provider messages into JSON
 * and events, the pending transcript that gathers events into updates, and the worker that moves
 * messages over a socket. Time is passed in or comes from a manual clock, so pauses are exact to
 * the millisecond. The worker talks to a fake socket, and the test plays the provider through two
 * channels. The session tests at the end use the real client, but expect a refusal before it
 * connects.
 */
#include "dorsk/testing/manual_clock.h"
#include "dorsk/testing/testing.h"
#include "realtime/pending_transcript.h"
#include "realtime/socket_worker.h"

namespace dorsk::cloud {
namespace {

using namespace dorsk::testing;
using ::testing::ElementsAre;
using enum RealtimeEvent::Kind;
using Message = net::WebSocketMessage;
using models::RealtimeProtocol;

// Filled in by position, so it depends on the order of the fields in `RealtimeConfig`.
RealtimeConfig openai(RealtimeMode mode, OptionMap options = {}) {
  return {RealtimeProtocol::OpenAiRealtime, "m", "key", std::move(options), mode};
}

TEST(Dialect, TheModelCannotChangeTheAddress) {
  RealtimeConfig config = openai(RealtimeMode::Model);
  config.model = "a&b=c d";
  // The spaces and the fragment go and the query stays. The model is percent-encoded, because a
  // bare "&" in it would start another parameter.
  config.url = " wss://host/v1?x=1 #fragment";
  EXPECT_EQ(openai_dialect(config).url, "wss://host/v1?x=1&model=a%26b%3Dc%20d");

  // A blank address counts as none, and the environment is asked next. The variable is unset here
  // so that the built-in address is what gets tested.
  config.url = "  ";
  config.mode = RealtimeMode::Transcription;
  const ScopedEnv unset("DORSK_OPENAI_REALTIME_URL", std::nullopt);
  EXPECT_EQ(openai_dialect(config).url, "wss://api.openai.com/v1/realtime?intent=transcription");
}

TEST(Dialect, OptionsAreWrittenInTheTypesThatTheProviderWants) {
  // 250.7 is cut to the integer 250, and 1 is written as 1.0. An unknown detection type falls back
  // to "server_vad". "off" and an empty language leave their fields out altogether.
  const OptionMap options{{"vad_prefix_padding_ms", 250.7},
                          {"vad_threshold", 1},
                          {"vad_type", "misspelt"},
                          {"noise_reduction", "off"},
                          {"language", ""}};
  const Json config = openai_dialect(openai(RealtimeMode::Transcription, options)).session_config;
  // The comparison is of text, so the keys are sorted to give them a fixed order.
  EXPECT_EQ(config["session"]["audio"]["input"].sorted().dump(),
            R"({"format":{"rate":24000,"type":"audio/pcm"},"transcription":{"model":"m"},)"
            R"("turn_detection":{"prefix_padding_ms":250,"silence_duration_ms":500,)"
            R"("threshold":1.0,"type":"server_vad"}})");
}

TEST(Dialect, ReadsWhatItKnowsAndIgnoresTheRest) {
  const Dialect model = openai_dialect(openai(RealtimeMode::Model));
  const Dialect assist = openai_dialect(openai(RealtimeMode::Assist));
  const Dialect speechmatics = speechmatics_dialect({});
  const Dialect gemini = gemini_dialect({});
  // The tuples hold references, so the dialects above must be named variables. The same delta is
  // auxiliary text in one mode and main text in the other. A field of the wrong type or a repeated
  // key gives the empty event, but an error whose details are null is still an error.
  const std::tuple<const Dialect&, const char*, RealtimeEvent> cases[] = {
      {model, R"({"type":"response.output_text.delta","delta":"a"})", {AuxDelta, "a"}},
      {assist, R"({"type":"response.output_text.delta","delta":"a"})", {TextDelta, "a"}},
      {model, R"({"type":"error","error":null})", {Error, ""}},
      {model,
       R"({"type":"conversation.item.input_audio_transcription.failed","error":{"message":"m"}})",
       {Failed, "m"}},
      {model, R"({"type":"response.output_text.done","text":null})", {}},
      {model, R"({"type":"error","type":"error"})", {}},
      {speechmatics, R"({"message":"Error","type":"not_authorised"})", {Error, "not_authorised"}},
      {speechmatics, R"({"message":"Error","type":"t","reason":"r"})", {Error, "r"}},
      {speechmatics, R"({"message":"AddPartialTranscript","metadata":{"transcript":"a"}})", {}},
      {gemini, R"({"error":{"message":"quota"}})", {Error, "quota"}},
      {gemini, R"({"serverContent":{"inputTranscription":{"text":1}}})", {}},
  };
  for (const auto& [dialect, message, event] : cases) {
    EXPECT_EQ(dialect.parse_realtime_event(must(Json::parse(message))), event) << message;
  }
}

const Instant kStart;

// Applies all the events at `kStart`, so the pauses in the tests are counted from there.
PendingTranscript after(FlushRule rule, std::initializer_list<RealtimeEvent> events) {
  PendingTranscript pending(rule);
  for (const RealtimeEvent& event : events) pending.apply(event, kStart);
  return pending;
}

TEST(PendingTranscript, HandsOutEveryFinishedTextInOrder) {
  // A finished text replaces the deltas before it: "on" gives way to "One.". At the end, the last
  // finished text and the unfinished "fo" are joined by a space into one final update, after which
  // there is nothing left.
  auto pending = after(FlushRule::OnFinal, {{TextDelta, "on"},
                                            {TextDone, "One."},
                                            {TextDone, "Two."},
                                            {TextDone, "Three."},
                                            {TextDelta, "fo"}});
  EXPECT_EQ(pending.next_update(kStart), (StreamUpdate{"One.", {}, true}));
  EXPECT_EQ(pending.next_update(kStart), (StreamUpdate{"Two.", {}, true}));
  EXPECT_EQ(pending.take_rest(), (StreamUpdate{"Three. fo", {}, true}));
  EXPECT_EQ(pending.take_rest(), std::nullopt);
}

TEST(PendingTranscript, APauseOrAFailureEndsAnUtteranceThatTheProviderNeverEnds) {
  auto pending =
      after(FlushRule::AfterQuiet, {{TextDelta, "Good "}, {AuxDelta, "Hallo"}, {TextDelta, "day"}});
  // An empty event is no sign of speech. If it restarted the pause, the utterance would end at
  // 2200 ms instead of 1200 ms.
  pending.apply({}, kStart + 1s);
  EXPECT_EQ(pending.next_update(kStart + 1199ms), (StreamUpdate{"Good day", "Hallo", false}));
  EXPECT_EQ(pending.next_update(kStart + 1200ms), (StreamUpdate{"Good day", "Hallo", true}));
  // What was handed out as final is gone, so it cannot be given twice.
  EXPECT_EQ(pending.next_update(kStart + 9s), StreamUpdate{});

  // After an error no more text can follow, so the utterance ends without waiting for the pause.
  pending = after(FlushRule::AfterQuiet, {{TextDelta, "cut"}, {Error, "lost"}});
  EXPECT_EQ(pending.next_update(kStart), (StreamUpdate{"cut", {}, true}));
}

TEST(PendingTranscript, APairedLineWaitsForItsPartnerButIsNeverOverwritten) {
  // "one" still has no partner when "two" arrives, so it goes out alone. "zwei" then belongs to
  // "two", the latest line. "three" is shown as unfinished until its partner is 2 s late, and then
  // becomes final without one.
  auto pending =
      after(FlushRule::Paired,
            {{TextDone, "one"}, {TextDone, "two"}, {AuxDone, "zwei"}, {TextDone, "three"}});
  EXPECT_EQ(pending.next_update(kStart), (StreamUpdate{"one", {}, true}));
  EXPECT_EQ(pending.next_update(kStart), (StreamUpdate{"two", "zwei", true}));
  EXPECT_EQ(pending.next_update(kStart + 1999ms), (StreamUpdate{"three", {}, false}));
  EXPECT_EQ(pending.next_update(kStart + 2s), (StreamUpdate{"three", {}, true}));
}

/// The provider's end of a connection.
struct Peer {
  // Both names take the provider's side: the worker receives from `said` and sends into `heard`.
  Channel<Message> said;
  Channel<Message> heard;
};

class FakeSocket final : public net::WebSocket {
 public:
  explicit FakeSocket(Peer& peer) : peer_(peer) {}

  void send(Message message) override { peer_.heard.send(std::move(message)); }
  Result<> flush(Instant, const std::stop_token&) override { return {}; }
  // Blocks until the test says something or the token is stopped, so the worker can be woken from
  // here to send a command.
  Result<std::optional<Message>> receive(const std::stop_token& stop) override {
    return peer_.said.receive(stop);
  }
  void close() override {}

 private:
  // Not owned: the peer must outlive the socket, and so the worker that holds it.
  Peer& peer_;
};

struct SocketWorkerTest : ::testing::Test {
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(ManualClock::Sleep::Advances);
  // Without a `reconnect`, the first failure is final. A test that needs one sets it before
  // `start`, which copies the configuration.
  SocketWorker::Config config{openai_dialect(openai(RealtimeMode::Assist)), "sk-secret", clock};
  Peer peer;

  // The braces construct the worker directly in the caller's variable, so it is never moved while
  // its thread runs.
  SocketWorker start() { return {config, std::make_unique<FakeSocket>(peer)}; }
};

TEST_F(SocketWorkerTest, DropsAudioButNotWordsAboutItAndNeverPassesOnTheKey) {
  SocketWorker worker = start();
  // The audio and the unreadable message give no event. The third mentions audio only in its text,
  // so a filter that looks for the name anywhere in the message would lose it.
  for (const char* message : {R"({"type":"response.output_audio.delta","delta":"AAAA"})", "\xFF{",
                              R"({"type":"response.output_text.done","text":"output_audio.delta"})",
                              R"({"type":"error","error":{"message":"bad key sk-secret"}})"}) {
    peer.said.send({Message::Kind::Text, message});
  }
  // Events keep their order, so receiving this one first proves that the two messages before it
  // were dropped.
  EXPECT_EQ(worker.events().receive(), (RealtimeEvent{TextDone, "output_audio.delta"}));
  EXPECT_EQ(worker.events().receive(), (RealtimeEvent{Error, "bad key …"}));
}

TEST_F(SocketWorkerTest, GivesUpAfterFiveReconnectsWithTheFirstFailure) {
  config.reconnect = [](const std::stop_token&) { return engine_failure("refused"); };
  SocketWorker worker = start();
  peer.said.send({Message::Kind::Close});
  // The event names the failure that broke the connection, not the "refused" of the attempts after
  // it.
  EXPECT_EQ(worker.events().receive(), (RealtimeEvent{Error, "connection closed"}));
  EXPECT_EQ(worker.events().receive(), std::nullopt);
  // Five waits, each twice the last. The list is complete, because the closed channel above shows
  // that the worker has given up.
  EXPECT_THAT(clock->sleeps(), ElementsAre(500ms, 1s, 2s, 4s, 8s));
}

TEST_F(SocketWorkerTest, WhatIsFedDuringAReconnectGoesOutAfterItInOrder) {
  // The worker now stays in its wait until the test advances the clock, which leaves time to feed
  // it.
  config.clock = clock = std::make_shared<ManualClock>();
  // This dialect sends audio unchanged, so the peer should hear exactly what was fed.
  config.dialect = speechmatics_dialect({});
  // Declared before the worker, whose thread uses it until the worker is destroyed.
  Peer second;
  config.reconnect = [&](const std::stop_token&) { return std::make_unique<FakeSocket>(second); };
  SocketWorker worker = start();
  peer.said.send({Message::Kind::Close});
  // The sleep has to begin before the clock is advanced; otherwise it would start from the later
  // time and never end.
  ASSERT_TRUE(eventually([&] { return clock->sleeps().size() == 1; }));

  for (const char* audio : {"1", "2", "3"}) worker.send({RealtimeCommand::Kind::Audio, audio});
  clock->advance(500ms);
  for (const char* audio : {"1", "2", "3"}) {
    EXPECT_EQ(second.heard.receive(), (Message{Message::Kind::Binary, audio}));
  }
  // A loss that was mended is not reported.
  EXPECT_EQ(worker.events().try_receive(), std::nullopt);

  // The worker's end does not wait for the clock.
  second.said.send({Message::Kind::Close});
  ASSERT_TRUE(eventually([&] { return clock->sleeps().size() == 2; }));
}

TEST(RealtimeSession, RefusesWhatCannotWorkBeforeConnecting) {
  const Network network{net::HttpClient(), net::WebSocketClient()};
  // In each case only the key or only the address is unusable, so the message shows which check
  // refused it.
  const auto refusal = [&](const char* key, const char* url) {
    const RealtimeConfig config{
        .protocol = RealtimeProtocol::OpenAiRealtime, .api_key = key, .url = url};
    return error_of(spawn_realtime_session(network, config, {}, {})).message;
  };
  EXPECT_EQ(refusal("  ", "wss://host"), "the provider needs an API key");
  EXPECT_EQ(refusal("a\r\nb", "wss://host"),
            "OpenAI realtime auth header: invalid value for header Authorization");
  EXPECT_THAT(refusal("key", "https://host"),
              ::testing::StartsWith("OpenAI realtime bad realtime url: "));

  // An override that is set counts, even when it is empty.
  const ScopedEnv empty("DORSK_GEMINI_LIVE_URL", "");
  const RealtimeConfig gemini{.protocol = RealtimeProtocol::GeminiLive, .api_key = "key"};
  EXPECT_THAT(error_of(spawn_realtime_session(network, gemini, {}, {})).message,
              ::testing::StartsWith("OpenAI realtime bad realtime url: "));
}

}  // namespace
}  // namespace dorsk::cloud
