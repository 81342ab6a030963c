/*
 * Tests the cutting of transcripts, chat tasks that run while settings change, and the timing of
 * the realtime assistant. For the last, a scripted audio source and model share a `Script` with
 * the test. The assistant's thread blocks until the test sends an update, and reports when it
 * wants the next one, so each frame is finished before its effects are compared.
 */
#include "assist/llm_task.h"
#include "assist/realtime_assistant.h"
#include "assist/transcript_parts.h"
#include "dorsk/testing/http_server.h"
#include "dorsk/testing/manual_clock.h"
#include "dorsk/testing/memory_keychain.h"
#include "dorsk/testing/testing.h"

namespace dorsk::assist {
namespace {

using namespace dorsk::testing;
using Texts = std::vector<std::string>;

TEST(TranscriptParts, AreWholeLinesWithinTheBudget) {
  // With a budget of 3, "я\nю" fits because characters are counted, not bytes, and a line end
  // counts as one. "too long" exceeds the budget but stays whole. Blank lines that would open a
  // part are dropped, and a lone "\r" ends no line.
  const std::pair<const char*, Texts> cases[] = {
      {"я\r\nю\nc\n", {"я\nю", "c"}},
      {"a\ntoo long\nb", {"a", "too long", "b"}},
      {"\n\nabc\n\n\nd\n\ne\r", {"abc", "d\n", "e\r"}},
  };
  for (const auto& [transcript, parts] : cases) EXPECT_EQ(cut_into_parts(transcript, 3), parts);
}

TEST(LlmTask, RunsBesideChangesToTheProviders) {
  const HttpServer server([](const auto&) {
    return HttpServer::reply(200, R"({"choices":[{"message":{"content":"ok"}}]})");
  });
  const TempDir dir;
  const auto keychain = std::make_shared<MemoryKeychain>();
  const net::HttpClient http;
  providers::CloudProviders providers(
      dir.path(), {http, net::WebSocketClient()}, keychain,
      std::make_shared<auth::Account>(dir.path(), Deployment(), keychain, http));
  const providers::EndpointInput endpoint{"Local", server.url(), "chat", "m"};
  const std::string id = must(providers.add_cloud_endpoint(endpoint));
  must(providers.keys().set_cloud_key(id, "key"));

  // Keeps rewriting the key and the endpoint with the same values, so each of the 100 tasks must
  // find a complete provider, whenever it looks.
  const Thread settings("settings", [&](const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      EXPECT_EQ(providers.list_cloud_providers().back().provider.id, id);
      must(providers.keys().set_cloud_key(id, "key"));
      must(providers.update_cloud_endpoint(id, endpoint));
    }
  });
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(must(run_llm_task(providers, {id, "m", "s", "t"}, {})), "ok");
}

/// The call and the model, which the test moves on one frame at a time.
struct Script {
  Channel<StreamUpdate> updates;
  // Gets one entry each time the assistant asks for a frame, which also means that it is done with
  // the one before.
  Channel<bool> waiting;
  Guarded<Texts> happened;
  // Set in `next_frame` and read in `feed`, both on the assistant's thread, so it needs no lock.
  StreamUpdate current;
};

struct ScriptedAudio final : AudioSource {
  explicit ScriptedAudio(Script& script) : script(script) {}
  SourceInfo info() const override { return {}; }
  CoreResult<std::optional<AudioFrame>> next_frame(std::stop_token stop) override {
    script.waiting.send(true);
    const auto update = script.updates.receive(stop);
    if (!update) return std::nullopt;
    script.current = *update;
    return AudioFrame();
  }
  Script& script;
};

struct ScriptedModel final : StreamingSession {
  explicit ScriptedModel(Script& script) : script(script) {}
  StreamUpdate feed(std::uint32_t, SampleView) override { return script.current; }
  std::uint32_t sample_rate() const override { return 24000; }
  void reset() override {}
  void send_text(std::string_view text) override { script.happened.lock()->emplace_back(text); }
  void request_response() override { script.happened.lock()->push_back("ask"); }
  Script& script;
};

struct RealtimeAssistantTest : ::testing::Test {
  Script script;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  RealtimeAssistant assistant{
      std::make_unique<ScriptedModel>(script), std::make_shared<ScriptedAudio>(script), clock,
      EventBus([this](std::string_view name, const Json& payload) {
        script.happened.lock()->push_back(fmt::format("{} {}", name, payload.dump()));
      })};

  // Takes the entry for the first frame, so that each later call of `after` waits for the end of
  // its own frame.
  RealtimeAssistantTest() { script.waiting.receive(); }

  /// What happens with one frame, `pause` later.
  Texts after(Duration pause, StreamUpdate update = {}) {
    // The assistant's thread is blocked in `next_frame` here, so it sees the new time together
    // with the update.
    clock->advance(pause);
    script.updates.send(std::move(update));
    script.waiting.receive();
    return script.happened.take();
  }
};

TEST_F(RealtimeAssistantTest, AsksEveryFifteenSecondsButOnlyAfterNewLines) {
  assistant.hear("Me: one");
  EXPECT_EQ(after(14999ms), Texts{"Me: one"});
  EXPECT_EQ(after(1ms), Texts{"ask"});
  // A blank final text shows nothing but still ends the answer. An hour later there is no question
  // either, as no line has come since; the next line is sent and asked about in one frame.
  EXPECT_EQ(after(1s, {" ", {}, true}), Texts());
  EXPECT_EQ(after(1h), Texts());
  assistant.hear("Them: two");
  EXPECT_EQ(after(0s), (Texts{"Them: two", "ask"}));
}

TEST_F(RealtimeAssistantTest, AHintAsksOnceButWaitsForTheAnswerInProgress) {
  assistant.hint_now();
  EXPECT_EQ(after(0s), Texts{"ask"});
  assistant.hint_now();
  EXPECT_EQ(after(1s, {"Да"}), Texts{R"(assist://delta "Да")"});
  // A text shorter than what was already shown emits nothing, and the count stays at two
  // characters.
  EXPECT_EQ(after(1s, {"Д"}), Texts());
  EXPECT_EQ(after(1s, {"Да, ok"}), Texts{R"(assist://delta ", ok")"});
  // The final text goes out trimmed, and the hint that has waited since the second call is
  // answered in the same frame.
  EXPECT_EQ(after(1s, {"Да, ok. ", {}, true}), (Texts{R"(assist://text "Да, ok.")", "ask"}));

  // This answer never ends.
  assistant.hint_now();
  EXPECT_EQ(after(29s, {"N"}), Texts{R"(assist://delta "N")"});
  // 29 s + 1 s reaches the 30 s of patience, so the waiting hint gets its question. "N" isn't
  // repeated, since its one character is already counted. An hour later neither a hint nor a new
  // line is left to ask about.
  EXPECT_EQ(after(1s, {"N"}), Texts{"ask"});
  EXPECT_EQ(after(1h, {"N"}), Texts());
}

}  // namespace
}  // namespace dorsk::assist
