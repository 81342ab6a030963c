#include "dorsk/pipeline/window_transcriber.h"

#include "dorsk/base/text.h"
#include "dorsk/testing/scripted_engine.h"
#include "dorsk/testing/testing.h"

namespace dorsk::pipeline {
namespace {

using namespace dorsk::testing;
using ::testing::ElementsAre;

/// Tells the speaker by the level, which shows whether it was given the samples as recorded.
struct LevelSpeakers final : SpeakerEmbedder {
  CoreResult<std::uint32_t> embed(SampleView samples, std::uint32_t) override {
    if (samples[0] < 0) return engine_failure("no voice");
    return static_cast<std::uint32_t>(samples[0] * 8);
  }
};

class Windows : public ::testing::Test {
 protected:
  std::optional<TranscriptSegment> transcribe(bool is_final, float level = 0.5F) {
    return must(transcriber.transcribe_window(4, SourceKind::System, {Samples(1600, level), 12s},
                                              is_final));
  }

  std::shared_ptr<EngineScript> script = std::make_shared<EngineScript>();
  WindowTranscriber transcriber{std::make_unique<ScriptedEngine>(script),
                                {.speaker_assigner = std::make_unique<LevelSpeakers>()}};
};

TEST_F(Windows, BecomeOneSegmentOnTheCaptureTimeline) {
  script->answers.send(
      Transcript{{.text = "One.", .words = {{"One.", 200ms, 900ms}}, .start = 200ms, .end = 900ms},
                 {.text = "Two ", .words = {{"Two", 1s, 1800ms}}, .start = 1s, .end = 1800ms},
                 {.text = "three", .start = 1s, .end = 1s},
                 {.text = " four", .start = 1s, .end = 1s},
                 {.text = "五", .start = 1s, .end = 1s}});
  EXPECT_EQ(transcribe(true),
            (TranscriptSegment{.text = "One. Two three four五",
                               .words = {{"One.", 12200ms, 12900ms}, {"Two", 13s, 13800ms}},
                               .speaker = 4,
                               .start = 12200ms,
                               .end = 13800ms,
                               .utterance = 4,
                               .is_final = true,
                               .source = SourceKind::System}));
  EXPECT_FALSE(transcribe(false)->speaker);
  EXPECT_FALSE(transcribe(true, -0.5F)->speaker);
}

TEST_F(Windows, OnlyFinalsWithWordsEnterTheContext) {
  script->say("...");
  script->answers.send(Transcript());
  EXPECT_FALSE(transcribe(true));
  EXPECT_FALSE(transcribe(true));
  transcribe(false);

  const std::string long_text = to_utf8(std::u32string(221, U'я'));
  for (const std::string& text : {std::string("first"), long_text}) {
    script->say(text);
    transcribe(true);
  }
  EXPECT_THAT(script->contexts.get(), ElementsAre("first", "st " + long_text));
}

TEST_F(Windows, TheContextCanBeTurnedOff) {
  const ScopedEnv off("DORSK_LIVE_CONTEXT", "off");
  transcriber = WindowTranscriber(std::make_unique<ScriptedEngine>(script));
  EXPECT_TRUE(transcribe(true));
  EXPECT_TRUE(script->contexts.get().empty());
}

}  // namespace
}  // namespace dorsk::pipeline
