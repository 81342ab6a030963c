/*
 * Runs the real bridge and session against an analyzer whose behaviour each test scripts. The
 * analyzer works on another thread, so channels keep the two in step: `installation` holds it back
 * until the test sends an outcome, and `reported` signals between the script and the test. Some
 * tests call the bridge directly and collect its callbacks in `results`; others go through a
 * session.
 */
#include <cmath>

#include "dorsk/speech/bridge.h"
#include "dorsk/speech/session.h"
#include "dorsk/testing/testing.h"

namespace dorsk::speech {
namespace {

using namespace testing;

/// What the test tells an analyzer, and learns from it.
struct Script {
  Channel<Result<>> installation;  ///< Its outcome; the analyzer waits for it.
  std::function<void(Channel<Samples>&, const Analyzer::ResultSink&, std::stop_token)> analyze;
  Channel<std::string> locales;
};

class ScriptedAnalyzer final : public Analyzer {
 public:
  explicit ScriptedAnalyzer(Script& script) : script_(script) {}

  Result<> install_assets(std::stop_token stop) override {
    // If the script sends no outcome, the thread stays here until a stop is requested, which then
    // counts as a failed installation.
    return script_.installation.receive(stop).value_or(fail("stopped"));
  }
  std::uint32_t sample_rate() const override { return kSpeechRate; }
  Result<> analyze(Channel<Samples>& input, const ResultSink& report,
                   std::stop_token stop) override {
    script_.analyze(input, report, stop);
    return {};
  }

 private:
  Script& script_;
};

class Speech : public ::testing::Test {
 protected:
  static void collect(void* results, const char* text, bool is_final) {
    auto& channel = *static_cast<Channel<StreamUpdate>*>(results);
    // The null text that ends a session closes the channel, so a later receive yields nothing
    // instead of blocking.
    text ? void(channel.send({.text = text, .is_final = is_final})) : channel.close();
  }

  Script script;
  Channel<StreamUpdate> results;
  Channel<bool> reported;
  // Declared last so that it is destroyed first, while the script and the channels that its
  // analyzers refer to still exist.
  std::optional<SpeechBridge> bridge{[this](const std::string& locale) {
    script.locales.send(locale);
    return std::make_unique<ScriptedAnalyzer>(script);
  }};
};

TEST_F(Speech, KeepsTwoSecondsUntilReadyThenEverythingSensibleInOrderAtTheAnalyzersRate) {
  script.analyze = [&](Channel<Samples>& input, const auto& report, std::stop_token) {
    reported.send(true);
    std::string heard;
    while (const auto chunk = input.receive()) {
      // Writes a chunk as its last sample and its size: 8000 samples of value 1 become "1:8000 ".
      heard += fmt::format("{:.0f}:{} ", chunk->back(), chunk->size());
    }
    report(heard, true);
  };
  void* handle = dorsk_applespeech_start("en-US", &results, collect);
  const auto feed = [&](float value, std::ptrdiff_t rate) {
    // Half a second of audio at the given rate, all of one value, so that chunks can be told apart
    // afterwards.
    dorsk_applespeech_feed(handle, Samples(rate / 2, value).data(), rate / 2, rate);
  };
  // Six half-second chunks arrive before the analyzer is ready. The first four fill the two
  // seconds; 5 and 6 are dropped.
  for (const float value : {1, 2, 3, 4, 5, 6}) feed(value, 16000);
  script.installation.send({});
  // Once the analyzer runs, the held chunks have been sent, so what follows takes the direct way
  // through the converter.
  reported.receive();
  // Chunks with an impossible rate must leave no trace: no 9 appears in the expected text.
  for (const double nonsense : {0.0, -16000.0, std::nan("")}) {
    dorsk_applespeech_feed(handle, Samples(160, 9).data(), 160, nonsense);
  }
  // The 24000 samples at 48 kHz must reach the analyzer as 8000 at 16 kHz.
  feed(7, 48000);
  dorsk_applespeech_stop(handle);
  // Fed after the stop, so the 8 must not be heard either.
  feed(8, 16000);

  EXPECT_EQ(results.receive().value().text, "1:8000 2:8000 3:8000 4:8000 7:8000 ");
  EXPECT_EQ(results.receive(), std::nullopt);
}

TEST_F(Speech, AFailureIsOneEmptyFinalResult) {
  script.installation.send(fail("no network"));
  // The start itself succeeds, because a failed installation is reported only through the
  // callback.
  ASSERT_NE(dorsk_applespeech_start(nullptr, &results, collect), nullptr);
  EXPECT_EQ(results.receive(), StreamUpdate{.is_final = true});
  EXPECT_EQ(results.receive(), std::nullopt);
  EXPECT_EQ(script.locales.receive(), "en-US");
}

TEST_F(Speech, LanguagesBecomeLocales) {
  // The encoding and the modifier have to go and the underscore has to become a hyphen:
  // de_AT.UTF-8@euro is expected as de-AT.
  const ScopedEnv system("LANGUAGE", "de_AT.UTF-8@euro");
  for (const auto& [language, locale] : std::map<std::string, std::string>{
           {" Ja ", "ja-JP"}, {"pt-PT", "pt-PT"}, {"xx", "en-US"}, {"", "de-AT"}}) {
    must(start_apple_speech_session(language));
    EXPECT_EQ(script.locales.receive(), locale);
  }
}

TEST_F(Speech, ASessionHandsOutOneFinalAFeedAndEachPartialOnce) {
  script.installation.send({});
  // Here `results` runs the other way: the test sends into it, and the analyzer reports what it
  // receives.
  script.analyze = [&](Channel<Samples>&, const auto& report, std::stop_token stop) {
    while (const auto result = results.receive(stop)) {
      report(result->text, result->is_final);
      reported.send(true);
    }
  };
  const auto session = must(start_apple_speech_session("en"));
  const auto after = [&](std::vector<StreamUpdate> arriving) {
    for (const StreamUpdate& result : arriving) {
      results.send(result);
      // Waits until the result has been reported, so that the feed below is sure to find it.
      reported.receive();
    }
    return session->feed(kSpeechRate, {});
  };
  const StreamUpdate partial{.text = "on"};
  const StreamUpdate two{.text = "two", .is_final = true};
  EXPECT_EQ(after({partial}), partial);
  EXPECT_EQ(after({partial}), StreamUpdate());
  // Three results arrive at once but come out over three feeds: "one" without its spaces, then
  // "two", then the partial. That partial is handed out again, although its text is old, because
  // finals came in between.
  EXPECT_EQ(after({{.text = " one ", .is_final = true}, two, partial}).text, "one");
  EXPECT_EQ(after({}), two);
  EXPECT_EQ(after({}), partial);
  // The blank final yields nothing itself but discards "other", so the feed has nothing to hand
  // out.
  EXPECT_EQ(after({{.text = "other"}, {.text = " ", .is_final = true}}), StreamUpdate());
}

TEST_F(Speech, FinishCollectsWhatComesAfterTheEndOfTheInput) {
  script.installation.send({});
  // The loop ends only when the input is closed, so both results come after `finish` has stopped
  // the bridge's session.
  script.analyze = [](Channel<Samples>& input, const auto& report, std::stop_token) {
    while (input.receive()) continue;
    report("The last", true);
    report("words", true);
  };
  EXPECT_EQ(must(start_apple_speech_session("en"))->finish(),
            (StreamUpdate{.text = "The last words", .is_final = true}));
}

TEST_F(Speech, FinishGivesUpInTimeAndALateResultHarmsNothing) {
  script.installation.send({});
  script.analyze = [&](Channel<Samples>&, const auto& report, std::stop_token stop) {
    // Nothing is sent to `reported`, so the script waits here for a stop request and `finish` runs
    // into its limit.
    reported.receive(stop);
    report("too late", true);
  };
  EXPECT_EQ(must(start_apple_speech_session("en", {.finish_limit = 1ms}))->finish(), std::nullopt);
  // The session has already been destroyed, so the late result meets only the channel that the
  // callback's context keeps alive.
  bridge.reset();
  EXPECT_EQ(error_of(start_apple_speech_session("en")).message, "on-device speech is not running");
}

}  // namespace
}  // namespace dorsk::speech
