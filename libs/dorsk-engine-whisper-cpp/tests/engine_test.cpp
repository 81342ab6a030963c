#include "dorsk/whisper_cpp/engine.h"

#include "dorsk/testing/assets.h"
#include "dorsk/testing/testing.h"

namespace dorsk::whisper_cpp {
namespace {

using testing::error_of;
using ::testing::HasSubstr;
using testing::must;

EngineConfig tiny(const std::string& language) {
  return {testing::asset("whisper/ggml-tiny-q5_1.bin"), language, 2};
}

TEST(WhisperCpp, ALiveWindowIsOneUntimedSegment) {
  const auto engine = must(create_engine(tiny("")));
  const Samples speech = testing::speech("budget");
  engine->set_decoding(std::string("nul\0inside", 10), false);

  const Transcript segments = must(engine->transcribe_with(
      speech, kSpeechRate, {.mode = TranscribeRequest::LiveWindow{SourceKind::System}}));
  ASSERT_EQ(segments.size(), 1);
  EXPECT_THAT(segments[0].text, HasSubstr("approve the budget"));
  EXPECT_EQ(segments[0].end, samples_to_duration(speech.size()));
  EXPECT_TRUE(segments[0].words.empty());

  EXPECT_TRUE(must(engine->transcribe({}, kSpeechRate)).empty());
}

TEST(WhisperCpp, AFileHasTimedWordsAndCanBeCancelled) {
  const auto engine = must(create_engine(tiny("en")));
  const Samples speech = testing::speech("jfk");
  std::vector<std::uint32_t> progress;
  TranscribeOptions options{.progress = [&](std::uint32_t percent) { progress.push_back(percent); },
                            .timestamps = true};

  std::string words;
  Duration last_start{};
  for (const auto& segment : must(engine->transcribe_long(speech, kSpeechRate, options))) {
    for (const WordTiming& word : segment.words) {
      words += word.text;
      EXPECT_GE(word.start, std::exchange(last_start, word.start));
    }
  }
  EXPECT_THAT(words, HasSubstr("what you can do for your country"));
  EXPECT_GT(last_start, 9s);
  EXPECT_THAT(progress,
              ::testing::AllOf(::testing::Contains(0), ::testing::Each(::testing::Le(100))));

  options.cancelled = [] { return true; };
  EXPECT_FALSE(engine->transcribe_long(speech, kSpeechRate, options));
}

TEST(WhisperCpp, RefusesWhatItCannotUse) {
  EXPECT_EQ(error_of(create_engine(tiny("klingon"))).message,
            "whisper.cpp: unknown language klingon");

  const testing::TempDir dir;
  const std::string model = must(read_file(tiny("").model));
  for (const std::size_t size : {std::size_t{0}, std::size_t{30}, std::size_t{100000},
                                 std::size_t{400000}, model.size() / 2, model.size() - 10}) {
    must(write_file(dir / "cut.bin", model.substr(0, size)));
    EXPECT_THAT(error_of(create_engine({dir / "cut.bin"})).message,
                HasSubstr("failed to load model"))
        << size;
  }
}

}  // namespace
}  // namespace dorsk::whisper_cpp
