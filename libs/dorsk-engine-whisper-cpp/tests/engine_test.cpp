/*
 * Runs the engine end to end on a small model and recorded speech: live decoding, file decoding,
 * the callbacks that end a file early, and the refusal of unusable models. Expected successes go
 * through must, expected failures through error_of and a match on the message. The early-stop
 * tests share one recording whose second sentence lies past the first window, so whether its words
 * appear tells whether reading went on. The damage test overwrites one field at a time, at offsets
 * that sections_of finds by walking the file.
 */
#include "dorsk/whisper_cpp/engine.h"

#include <cstring>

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
  // The explicit length keeps all ten characters; built from the literal alone, the string would
  // end after "nul". The decodings below must work with such text set.
  engine->set_decoding(std::string("nul\0inside", 10), false);

  const Transcript segments = must(engine->transcribe_with(
      speech, kSpeechRate, {.mode = TranscribeRequest::LiveWindow{SourceKind::System}}));
  ASSERT_EQ(segments.size(), 1);
  EXPECT_THAT(segments[0].text, HasSubstr("approve the budget"));
  // The segment spans the whole input, whether or not the speech fills it.
  EXPECT_EQ(segments[0].end, samples_to_duration(speech.size()));
  EXPECT_TRUE(segments[0].words.empty());

  // No audio is a success with no segments, not an error.
  EXPECT_TRUE(must(engine->transcribe({}, kSpeechRate)).empty());

  // A partial, decoded once and on a bounded number of tokens, still has every word. One that is
  // no longer wanted gives nothing, and the engine goes on working after it.
  bool stopping = false;
  // The callback holds stopping by reference, so this one request serves both the wanted and the
  // unwanted run.
  const TranscribeRequest partial{
      .mode = TranscribeRequest::LivePartial{SourceKind::System, [&] { return stopping; }}};
  const Transcript shown = must(engine->transcribe_with(speech, kSpeechRate, partial));
  ASSERT_EQ(shown.size(), 1);
  EXPECT_THAT(shown[0].text, HasSubstr("approve the budget"));
  stopping = true;
  EXPECT_TRUE(must(engine->transcribe_with(speech, kSpeechRate, partial)).empty());
  EXPECT_THAT(must(engine->transcribe(speech, kSpeechRate)), ::testing::SizeIs(1));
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
      // The exchange stores this start and returns the one before, so each word is compared with
      // its predecessor, across segments too because last_start outlives both loops. Equal starts
      // pass.
      EXPECT_GE(word.start, std::exchange(last_start, word.start));
    }
  }
  EXPECT_THAT(words, HasSubstr("what you can do for your country"));
  // Starts that were all zero would pass the order check above; this rules them out.
  EXPECT_GT(last_start, 9s);
  EXPECT_THAT(progress,
              ::testing::AllOf(::testing::Contains(0), ::testing::Each(::testing::Le(100))));

  // Cancelling a file gives an error, unlike the unwanted partial, which succeeds with an empty
  // transcript.
  options.cancelled = [] { return true; };
  EXPECT_FALSE(engine->transcribe_long(speech, kSpeechRate, options));
}

TEST(WhisperCpp, AFileHearsTheSameWhateverWasDecodedBeforeIt) {
  // No decoding passes so strict a check, so each is retried at every higher temperature, where
  // Whisper draws its words at random; over speech cut off in a word they come out otherwise.
  EngineConfig config = tiny("en");
  // A log probability is at most 0, so a threshold of 0 leaves practically nothing that can pass.
  config.logprob_thold = 0;
  const auto engine = must(create_engine(config));
  Samples speech = testing::speech("jfk");
  speech.resize(duration_to_samples(1300ms));
  const auto heard = [&] {
    std::string text;
    for (const auto& segment : must(engine->transcribe_long(speech, kSpeechRate, {})))
      text += segment.text;
    return text;
  };
  const std::string first = heard();
  // All four runs use the same engine. A new one for each would hide random state carried over
  // from the run before.
  for (int again = 0; again < 3; ++again) EXPECT_EQ(heard(), first);
}

/// The first sentence, and the second where Whisper reads on to it: beyond the first window.
Samples sentences_a_window_apart() {
  Samples samples = testing::speech("budget");
  // Adds 27 seconds of silence. Whisper's window is 30 seconds, so the second sentence starts
  // beyond it once the first lasts over 3 seconds; with a shorter gap both could fall into one
  // window and the early stops would go untested.
  samples.resize(samples.size() + 27 * kSpeechRate);
  std::ranges::copy(testing::speech("weather"), std::back_inserter(samples));
  return samples;
}

// Segments are joined with nothing between them, so an empty result means that none of them held
// text.
std::string text_of(OfflineEngine& engine, SampleView audio, const TranscribeOptions& options) {
  std::string text;
  for (const auto& segment : must(engine.transcribe_long(audio, kSpeechRate, options)))
    text += segment.text;
  return text;
}

TEST(WhisperCpp, AFileIsReadNoFurtherThanTheSpeechADetectorHeard) {
  const auto engine = must(create_engine(tiny("en")));
  const Samples first = testing::speech("budget");
  const Duration first_ends = samples_to_duration(first.size());
  const Samples samples = sentences_a_window_apart();
  int asked = 0;
  const auto text_with = [&](SampleView audio, std::optional<Duration> speech_ends) {
    // Cleared here so that the count belongs to the latest run alone.
    asked = 0;
    return text_of(*engine, audio, {.timestamps = true, .speech_ends = [&, speech_ends] {
                                      ++asked;
                                      return speech_ends;
                                    }});
  };

  EXPECT_THAT(text_with(samples, {}),
              ::testing::AllOf(HasSubstr("budget"), HasSubstr("cold and windy")));
  // The audio spans more than one window, yet the question is put once.
  EXPECT_EQ(asked, 1);
  const std::string told = text_with(samples, first_ends);
  // Without this, a run that heard nothing at all would also satisfy the next check.
  EXPECT_THAT(told, HasSubstr("budget"));
  EXPECT_THAT(told, ::testing::Not(HasSubstr("windy")));
  // Within one window there is nothing to stop, and no need to listen.
  EXPECT_THAT(text_with(first, first_ends), HasSubstr("budget"));
  EXPECT_EQ(asked, 0);
}

TEST(WhisperCpp, WhereTheCallerSaysASilenceFollowsAWindowReadingStopsAndKeepsWhatItWrote) {
  const auto engine = must(create_engine(tiny("en")));
  const Samples samples = sentences_a_window_apart();
  std::vector<Duration> asked;
  const auto text_with = [&](bool silence_follows) {
    asked.clear();
    return text_of(*engine, samples, {.timestamps = true, .silence_follows = [&](Duration reached) {
                                        asked.push_back(reached);
                                        return silence_follows;
                                      }});
  };

  EXPECT_THAT(text_with(false), ::testing::AllOf(HasSubstr("budget"), HasSubstr("windy")));
  const std::string told = text_with(true);
  EXPECT_THAT(told, HasSubstr("budget"));
  EXPECT_THAT(told, ::testing::Not(HasSubstr("windy")));
  // Asked once, with where the first sentence's text ends.
  ASSERT_EQ(asked.size(), 1);
  const Duration first_ends = samples_to_duration(testing::speech("budget").size());
  // The position counts from the start of the file and comes from decoded timestamps, so it need
  // not match the sample count exactly: for a recording of 4 seconds, 3 to 5 would pass.
  EXPECT_NEAR(to_seconds(asked.front()), to_seconds(first_ends), 1.0);
}

TEST(WhisperCpp, AWindowWhoseTextTheCallerSaysGoesRoundIsLeftOutAndReadingStopsThere) {
  const auto engine = must(create_engine(tiny("en")));
  const Samples samples = sentences_a_window_apart();
  std::vector<std::string> asked;
  const auto text_with = [&](bool goes_round) {
    asked.clear();
    return text_of(*engine, samples,
                   {.timestamps = true, .window_goes_round = [&](std::string_view text) {
                      // Copied, because a view owns no text and may not outlast the callback.
                      asked.emplace_back(text);
                      return goes_round;
                    }});
  };

  EXPECT_THAT(text_with(false), ::testing::AllOf(HasSubstr("budget"), HasSubstr("windy")));
  ASSERT_FALSE(asked.empty());
  EXPECT_THAT(asked.front(), HasSubstr("budget"));
  // A stop for silence keeps the window's text; this one drops it, and as it is the first window
  // nothing remains.
  EXPECT_EQ(text_with(true), "");
  EXPECT_EQ(asked.size(), 1);
}

// Copies the bytes because tokens of odd length leave later fields unaligned. Four bytes must
// remain from the offset on.
std::int32_t field_at(const std::string& model, std::size_t at) {
  std::int32_t value = 0;
  std::memcpy(&value, &model.at(at), sizeof value);
  return value;
}

/// Where the vocabulary and the first tensor start: after the header and the mel filters.
std::pair<std::size_t, std::size_t> sections_of(const std::string& model) {
  // The magic number and eleven fields of 4 bytes each. The filter dimensions follow at 48 and 52,
  // then their floats: 80 by 201 would put the vocabulary at 48 + 8 + 64320 = 64376.
  constexpr std::size_t kHeaderSize = 48;
  const std::size_t vocabulary =
      kHeaderSize + 8 + std::size_t(field_at(model, kHeaderSize)) * field_at(model, 52) * 4;
  std::size_t tensor = vocabulary + 4;
  // Each token is a 4-byte length and that many bytes. Lengths 1 and 3 would move the offset from
  // vocabulary + 4 to + 9, then to + 16.
  for (int i = 0; i < field_at(model, vocabulary); ++i) tensor += 4 + field_at(model, tensor);
  return {vocabulary, tensor};
}

TEST(WhisperCpp, ADamagedModelIsRefusedAndTheProcessLives) {
  const testing::TempDir dir;
  const std::string model = must(read_file(tiny("").model));
  const auto [vocabulary, tensor] = sections_of(model);
  // Header offsets are four times the field's place after the magic number: the encoder's head
  // count is fourth, so 16. A tensor starts with its dimension count, name length and type, at 0,
  // 4 and 8.
  const struct {
    std::size_t at;
    std::int32_t value;
  } damages[] = {
      {16, 0},                      // no attention heads
      {20, 1 << 20},                // encoder layers beyond any memory
      {36, 9 << 16},                // decoder layers likewise
      {44, 5},                      // a weight type that the library does not know
      {vocabulary + 4, INT32_MAX},  // a token longer than the file
      {tensor, 5},                  // more dimensions than the loader has room for
      {tensor + 4, -1},             // a name of negative length
      {tensor + 8, 4},              // a type that no longer exists
      {tensor + 8, 545},            // nor ever did
  };
  for (const auto& damage : damages) {
    // A fresh copy each time, so exactly one field is wrong and no earlier damage can cause the
    // refusal.
    std::string damaged = model;
    std::memcpy(&damaged[damage.at], &damage.value, sizeof damage.value);
    must(write_file(dir / "damaged.bin", damaged));
    EXPECT_THAT(error_of(create_engine({dir / "damaged.bin"})).message,
                HasSubstr("failed to load model"))
        << damage.at;
  }
}

TEST(WhisperCpp, RefusesWhatItCannotUse) {
  EXPECT_EQ(error_of(create_engine(tiny("klingon"))).message,
            "whisper.cpp: unknown language klingon");

  const testing::TempDir dir;
  const std::string model = must(read_file(tiny("").model));
  // The cuts fall in different sections. At 30 bytes, seven header fields fit in 28 and the eighth
  // has only 2 of its 4 bytes; ten bytes short of the end, only the last tensor is incomplete.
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
