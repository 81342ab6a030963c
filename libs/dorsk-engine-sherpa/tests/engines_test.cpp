/*
 * Runs the offline engine families and the streaming transducer on model files from the test
 * assets. A table gives each family its files, its factory and the words to expect, so that the
 * same checks loop over them all: recognising speech, and refusing damaged, foreign or too new
 * files with an error instead of a crash. The remaining tests cover the fallback to the processor,
 * language codes, audio longer than a window, word times and where an utterance ends.
 */
#include "dorsk/sherpa/engines.h"

#include "dorsk/testing/assets.h"
#include "dorsk/testing/testing.h"
#include "recognition.h"

namespace dorsk::sherpa {
namespace {

using namespace testing;
using ::testing::HasSubstr;
using Files = std::vector<Path>;

Path model(const std::string& name) { return asset("toolkit/" + name); }

Files whisper_files() {
  return {model("whisper/tiny-encoder.onnx"), model("whisper/tiny-decoder.onnx"),
          model("whisper/tiny-tokens.txt")};
}

CoreResult<std::unique_ptr<OfflineEngine>> whisper(const std::string& language,
                                                   const Files& files = whisper_files()) {
  return create_sherpa_whisper_engine(files[0], files[1], files[2], language);
}

// The order is encoder, decoder, joiner, tokens, and callers pick the files by index. `ending`
// applies to the graphs alone.
Files transducer_files(const std::string& folder, const std::string& ending) {
  return {model(folder + "/encoder" + ending), model(folder + "/decoder" + ending),
          model(folder + "/joiner" + ending), model(folder + "/tokens.txt")};
}

// The tests replace files by their place, so `files` must begin with a graph and end with the
// token list, in the order in which `create` reads them.
struct Family {
  std::string name;
  Files files;
  std::function<CoreResult<std::unique_ptr<OfflineEngine>>(const Files&)> create;
  // Part of what the family's test model gives for the "budget" recording.
  std::string hears;
};

// Sense-voice must stay first: the provider and language tests take it as `families()[0]`.
std::vector<Family> families() {
  return {{"sense-voice",
           {model("sense-voice/model.int8.onnx"), model("sense-voice/tokens.txt")},
           [](const Files& f) { return create_sense_voice_engine(f[0], f[1], ""); },
           "hello"},
          {"paraformer",
           {model("paraformer/model.int8.onnx"), model("paraformer/tokens.txt")},
           [](const Files& f) { return create_paraformer_engine(f[0], f[1]); },
           "hello world"},
          {"parakeet", transducer_files("parakeet", ".int8.onnx"),
           [](const Files& f) {
             return create_parakeet_engine({f[0], f[1], f[2], f[3]});
           },
           "hello world"},
          {"whisper", whisper_files(), [](const Files& f) { return whisper("auto", f); },
           "approve the budget"}};
}

TEST(ToolkitEngines, EveryFamilyRecognisesSpeechAndSurvivesScraps) {
  const Samples samples = speech("budget");
  for (const Family& family : families()) {
    SCOPED_TRACE(family.name);
    const auto engine = must(family.create(family.files));
    EXPECT_EQ(engine->name(), "sherpa-" + family.name);
    // The rate 0 has to work like `kSpeechRate`.
    const Transcript heard = must(engine->transcribe(samples, 0));
    ASSERT_EQ(heard.size(), 1U);
    EXPECT_THAT(heard[0].text, HasSubstr(family.hears));
    EXPECT_EQ(heard[0].end, samples_to_duration(samples.size()));
    // Of these families, sense-voice alone is expected to give word times.
    EXPECT_EQ(heard[0].words.empty(), family.name != "sense-voice");
    // No samples, a single one and a tenth of a second of silence must give an empty transcript
    // and no error.
    for (const std::size_t size : {0, 1, 1600}) {
      EXPECT_EQ(must(engine->transcribe(Samples(size), kSpeechRate)), Transcript());
    }
  }
}

TEST(ToolkitEngines, ADamagedOrForeignFileIsAnErrorAndNotTheEndOfTheProcess) {
  const TempDir dir;
  must(write_file(dir / "empty", ""));
  must(write_file(dir / "prose", "This is neither a graph nor a list of tokens.\n"));
  must(write_file(dir / "cut", must(read_file(model("gtcrn/gtcrn_simple.onnx"))).substr(0, 9999)));
  // Nothing is written to "missing", so it stands for a path without a file. "cut" starts as a
  // real graph and breaks off.
  const Files damaged{dir / "missing", dir / "empty", dir / "prose", dir / "cut"};

  for (const Family& family : families()) {
    // Swaps one file in a copy of the family's good ones, so a refusal can only be due to that
    // file.
    const auto expect_refused = [&](std::size_t place, const Path& file) {
      Files files = family.files;
      files[place] = file;
      EXPECT_THAT(error_of(family.create(files)).message, HasSubstr(family.name + " init: "));
    };
    for (std::size_t place = 0; place < family.files.size(); ++place) {
      for (const Path& file : damaged) expect_refused(place, file);
    }
    for (const Family& other : families()) {
      if (other.name == family.name) continue;
      expect_refused(0, other.files[0]);
      // This holds for parakeet and whisper. Their last file is the token list and the one before
      // it a graph: places 3 and 2 for parakeet, 2 and 1 for whisper. With two files, the second
      // last is place 0, which was swapped above.
      if (family.files.size() > 2) {
        expect_refused(family.files.size() - 1, other.files.back());
        expect_refused(family.files.size() - 2, other.files[0]);
      }
    }
    const Files streaming = transducer_files("zipformer", ".onnx");
    // An offline family's first graph is no streaming encoder, even beside three good files.
    EXPECT_FALSE(
        create_streaming_transducer({family.files[0], streaming[1], streaming[2], streaming[3]}));
    EXPECT_FALSE(
        create_streaming_transducer({streaming[0], dir / "cut", streaming[2], streaming[3]}));
  }
}

TEST(ToolkitEngines, AGraphTooNewForTheRuntimeIsAnError) {
  const TempDir dir;
  // Takes the list by value, so the family's own files stay as they were.
  const auto with_newer_first_graph = [&](Files files) {
    // An ONNX file is a Protocol Buffers message, where a later value of a single field replaces
    // an earlier one. Bytes added at the end are thus enough to change the version.
    const std::string format_version_99 = "\x08\x63";
    must(write_file(dir / "new", must(read_file(files[0])) + format_version_99));
    files[0] = dir / "new";
    return files;
  };
  for (const Family& family : families()) {
    EXPECT_THAT(error_of(family.create(with_newer_first_graph(family.files))).message,
                HasSubstr(family.name + " init: "));
  }
  const Files files = with_newer_first_graph(transducer_files("zipformer", ".onnx"));
  EXPECT_FALSE(create_streaming_transducer({files[0], files[1], files[2], files[3]}));
}

TEST(ToolkitEngines, AnUnavailableProviderFallsBackToTheProcessor) {
  // The spaces must be trimmed, as the message below has the bare name. "qnn" is a missing
  // accelerator, so the toolkit is never asked for it and the processor is used at once.
  const ScopedEnv provider("DORSK_ONNX_PROVIDER", " qnn ");
  const Family family = families()[0];
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(family.create(family.files));
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("dorsk: ASR execution provider qnn unavailable (engine: sense-voice init"));
}

TEST(ToolkitEngines, RefuseALanguageTheModelLacks) {
  EXPECT_EQ(error_of(whisper("klingon")).message, "whisper init: unknown language klingon");
  const Family sense_voice = families()[0];
  // Codes are matched by case: "EN" is refused.
  for (const std::string language : {"ru", "EN"}) {
    EXPECT_EQ(
        error_of(create_sense_voice_engine(sense_voice.files[0], sense_voice.files[1], language))
            .message,
        "sense-voice init: unknown language " + language);
  }
  EXPECT_TRUE(create_sense_voice_engine(sense_voice.files[0], sense_voice.files[1], "yue"));
}

TEST(ToolkitWhisper, HearsTheEndOfAWindowLongerThanThirtySeconds) {
  Samples samples = speech("budget");
  const Samples ending = speech("weather");
  // Pads with silence so that the second recording ends at exactly 488000 samples. That is 30.5 s,
  // half a second past Whisper's 30 s window.
  samples.resize(488000 - ending.size());
  samples.insert(samples.end(), ending.begin(), ending.end());
  EXPECT_THAT(must(must(whisper("en"))->transcribe(samples, kSpeechRate)).at(0).text,
              ::testing::AllOf(HasSubstr("budget"), HasSubstr("rest of the week")));
}

TEST(SegmentFromTokens, TimesWordsOnlyWhenEveryTokenHasItsTime) {
  // Both word marks become a leading space, and "lo", which has none, joins the word before it. A
  // word ends where the next starts and the last one at the segment's end; the time of -1 is
  // raised to 0.
  Recognition heard{" Hello there ", {"\u2581Hel", "lo", "\u0120there"}, {-1, 0.25F, 0.5F}};
  EXPECT_EQ(segment_from_tokens(heard, 1s),
            (Transcript{{.text = "Hello there",
                         .words = {{" Hello", 0s, 500ms}, {" there", 500ms, 1s}},
                         .end = 1s}}));
  // Leaves two times for three tokens: the text stays, but no word is timed.
  heard.timestamps.pop_back();
  EXPECT_THAT(segment_from_tokens(heard, 1s).at(0).words, ::testing::IsEmpty());
}

TEST(MarkWordStarts, KeepsParaformersEnglishWordsApart) {
  // "@@" says that the next token continues the word, so "lo" gets no space while "hel" and
  // "world" do. The Chinese characters stay unmarked.
  std::vector<std::string> tokens{"你", "好", "hel@@", "lo", "world"};
  mark_word_starts(tokens);
  EXPECT_THAT(tokens, ::testing::ElementsAre("你", "好", " hel", "lo", " world"));
}

TEST(StreamingTransducer, GrowsAnUtteranceUntilAPauseEndsIt) {
  const Files files = transducer_files("zipformer", ".onnx");
  const auto session = must(create_streaming_transducer({files[0], files[1], files[2], files[3]}));
  const StreamUpdate partial = session->feed(kSpeechRate, sine(440, kSpeechRate, 16000));
  EXPECT_THAT(partial.text, HasSubstr("hello world"));
  EXPECT_FALSE(partial.is_final);
  // A feed without samples leaves nothing new to decode and repeats the partial.
  EXPECT_EQ(session->feed(kSpeechRate, {}), partial);

  // Two seconds of silence exceed the 1.2 s that end an utterance after words, though not the 2.4
  // s for silence alone.
  const StreamUpdate final = session->feed(kSpeechRate, Samples(32000));
  EXPECT_TRUE(final.is_final);
  EXPECT_THAT(final.text, ::testing::StartsWith(partial.text));
  // The final update has reset the stream, so no text is carried over.
  EXPECT_EQ(session->feed(kSpeechRate, {}), StreamUpdate());
}

}  // namespace
}  // namespace dorsk::sherpa
