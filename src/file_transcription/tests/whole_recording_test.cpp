#include "dorsk/testing/testing.h"
#include "file_transcription/windows.h"

namespace dorsk::file_transcription {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr Duration kWindow = 30s;
constexpr std::string_view kLoop =
    " and I was very pleased that you had seen my lady, and I was very pleased that you had seen"
    " my lady, and I was very pleased that you had seen my lady,";
constexpr std::array<std::string_view, 4> kSpeech{
    " There's iron, they say, in all our blood, and a grain or two perhaps is good.",
    " The gut and the gullet being cut across between these ligatures.",
    " Margaret said Mr. Hale as he returned from showing his guest downstairs.",
    " He should make inquiries as to symptoms and time at which food was last taken.",
};

/// Reads a recording in windows of 30 s as whisper.cpp does, one sentence a window, asking
/// before each window whether it goes round and whether a silence follows. Prompted with the text
/// before it, the window at `loop_from` goes round in a loop, and so does every window after it in
/// the same call; read afresh, it hears its speech, unless that `repeats`. A real model cannot be
/// made to loop.
class LoopingModel final : public OfflineEngine {
 public:
  LoopingModel(SampleView recording, Duration loop_from, bool repeats = false)
      : recording_(recording), loop_from_(loop_from), repeats_(repeats) {}

  struct Call {
    Duration from;
    bool afresh;
  };
  std::vector<Call> calls;

  std::string name() const override { return "looping"; }
  bool wants_whole_file() const override { return true; }
  bool carries_context() const override { return true; }

  CoreResult<Transcript> transcribe(SampleView samples, std::uint32_t rate) override {
    return transcribe_long(samples, rate, {});
  }

  CoreResult<Transcript> transcribe_long(SampleView samples, std::uint32_t,
                                         const TranscribeOptions& options) override {
    const Duration from = samples_to_duration(samples.data() - recording_.data());
    const Duration length = samples_to_duration(samples.size());
    calls.push_back({from, options.forget_earlier_calls});
    Transcript written;
    bool looping = false;
    for (Duration at{}; at < length; at += kWindow) {
      if (!written.empty() && options.window_goes_round &&
          options.window_goes_round(written.back().text)) {
        written.pop_back();
        break;
      }
      if (!written.empty() && options.silence_follows &&
          options.silence_follows(written.back().end))
        break;
      const bool afresh = at == Duration{} && options.forget_earlier_calls;
      looping = looping || (from + at == loop_from_ && (!afresh || repeats_));
      const auto window = static_cast<std::size_t>((from + at) / kWindow);
      written.push_back({.text = std::string(looping ? kLoop : kSpeech[window % kSpeech.size()]),
                         .start = at,
                         .end = std::min(at + kWindow, length)});
      if (options.progress)
        options.progress(static_cast<std::uint32_t>((at + kWindow) * 100 / length));
    }
    return written;
  }

 private:
  SampleView recording_;
  Duration loop_from_;
  bool repeats_;
};

class WholeRecording : public ::testing::Test {
 protected:
  Transcript transcribe(LoopingModel& model, bool carry_context = true) {
    TranscribeOptions options{
        .progress = [this](std::uint32_t percent) { progress_.push_back(percent); },
        .cancelled = [] { return false; }};
    options.carry_context = carry_context;
    return testing::must(transcribe_recording(model, recording_, options));
  }

  static std::string text_of(const Transcript& segments, Duration from, Duration to) {
    std::string text;
    for (const TranscriptSegment& segment : segments) {
      if (segment.start >= from && segment.end <= to) text += segment.text;
    }
    return text;
  }

  Samples recording_ = Samples(duration_to_samples(5 * kWindow));
  std::vector<std::uint32_t> progress_;
};

TEST_F(WholeRecording, WhereTheTextBeforeLedIntoALoopTheRestIsDecodedAfresh) {
  LoopingModel model(recording_, 2 * kWindow);
  const Transcript segments = transcribe(model);

  ASSERT_EQ(segments.size(), 5);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    EXPECT_EQ(segments[i].text, kSpeech[i % kSpeech.size()]);
    EXPECT_EQ(segments[i].start, static_cast<int>(i) * kWindow);
  }
  ASSERT_EQ(model.calls.size(), 2);
  EXPECT_FALSE(model.calls[0].afresh);
  EXPECT_TRUE(model.calls[1].afresh);
  EXPECT_EQ(model.calls[1].from, 2 * kWindow);
  EXPECT_TRUE(std::ranges::is_sorted(progress_));
  EXPECT_EQ(progress_.back(), 100);
}

TEST_F(WholeRecording, ALoopIsDecodedAfreshWhereNobodyFollowsTheProgress) {
  LoopingModel model(recording_, 2 * kWindow);
  const Transcript segments = testing::must(transcribe_recording(model, recording_, {}));
  EXPECT_EQ(segments.size(), 5);
  EXPECT_EQ(model.calls.size(), 2);
}

TEST_F(WholeRecording, AWindowThatGoesRoundWhenDecodedAfreshIsKeptAndTheLoopGoesNoFurther) {
  // The speech itself repeats there: only the second look can tell.
  LoopingModel model(recording_, 2 * kWindow, /*repeats=*/true);
  const Transcript segments = transcribe(model);

  EXPECT_EQ(text_of(segments, 0s, 2 * kWindow), std::string(kSpeech[0]) + std::string(kSpeech[1]));
  EXPECT_EQ(text_of(segments, 2 * kWindow, 3 * kWindow), kLoop);
  EXPECT_EQ(text_of(segments, 3 * kWindow, 5 * kWindow),
            std::string(kSpeech[3]) + std::string(kSpeech[0]));
  EXPECT_EQ(model.calls.size(), 3);
}

TEST_F(WholeRecording, WithoutTheTextBeforeToGuideItALoopIsLeftForTheSecondLook) {
  LoopingModel model(recording_, 2 * kWindow);
  const Transcript segments = transcribe(model, /*carry_context=*/false);

  EXPECT_EQ(model.calls.size(), 1);
  EXPECT_THAT(text_of(segments, 2 * kWindow, 5 * kWindow), HasSubstr("very pleased"));
  EXPECT_THAT(text_of(segments, 0s, 2 * kWindow), Not(HasSubstr("very pleased")));
}

TEST_F(WholeRecording, ARecordingThatOpensWithSecondsOfSilenceIsDecodedFromJustBeforeItsSpeech) {
  const struct {
    std::optional<Duration> speech_begins;
    Duration decoded_from;
  } cases[] = {
      {7s, 6200ms},
      {1500ms, 0s},        // A breath before the first word is no long silence.
      {std::nullopt, 0s},  // The engine may hear a talker too quiet for the detector.
  };
  for (const auto& [speech_begins, decoded_from] : cases) {
    const HearSpeech hear = one_by_one([&](Duration, Duration to) {
      if (!speech_begins) return std::vector<HeardSpeech>{};
      return std::vector<HeardSpeech>{{*speech_begins, to}};
    });
    LoopingModel model(recording_, 10 * kWindow);
    const Transcript segments = testing::must(transcribe_recording(model, recording_, {}, hear));
    ASSERT_EQ(model.calls.size(), 1);
    EXPECT_EQ(model.calls[0].from, decoded_from);
    // Times count from the start of the recording.
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(segments.front().start, decoded_from);
    EXPECT_EQ(segments.back().end, 5 * kWindow);
  }
}

TEST_F(WholeRecording, AfterALongSilenceDecodingGoesOnFromJustBeforeTheSpeech) {
  const struct {
    Duration silence_ends;
    std::vector<Duration> decoded_from;
  } cases[] = {
      {72s, {0s, 71200ms}},
      {68s, {0s}},  // A pause that Whisper reads on over, guided by the text before.
  };
  for (const auto& [silence_ends, decoded_from] : cases) {
    // Nobody speaks from the end of the second window.
    const HearSpeech hear = one_by_one([&](Duration, Duration) {
      return std::vector<HeardSpeech>{{0s, 2 * kWindow}, {silence_ends, 5 * kWindow}};
    });
    LoopingModel model(recording_, 10 * kWindow);
    const Transcript segments = testing::must(transcribe_recording(model, recording_, {}, hear));
    ASSERT_EQ(model.calls.size(), decoded_from.size()) << to_seconds(silence_ends);
    for (std::size_t i = 0; i < decoded_from.size(); ++i)
      EXPECT_EQ(model.calls[i].from, decoded_from[i]);
    // Nothing is written where nobody speaks, and times count from the recording's start.
    EXPECT_EQ(segments[1].end, 2 * kWindow);
    EXPECT_EQ(segments[2].start, decoded_from.back() == 0s ? 2 * kWindow : decoded_from.back());
    EXPECT_EQ(segments.back().end, 5 * kWindow);
  }
}

}  // namespace
}  // namespace dorsk::file_transcription
