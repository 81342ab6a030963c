#include "file_transcription/missed_speech.h"

#include "dorsk/testing/testing.h"
#include "file_transcription/tests/spoken_segments.h"

namespace dorsk::file_transcription {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace sample_texts;

std::string times(std::string_view text, int count) {
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += text;
  return repeated;
}

TEST(CompressionRatio, IsNearOneForSpeechAndHighForALoop) {
  EXPECT_EQ(compression_ratio(""), 1);
  EXPECT_LT(compression_ratio(kSpeech), 1.3);
  EXPECT_LT(compression_ratio(std::string(kSpeech) + std::string(kLine)), 1.3);
  EXPECT_GT(compression_ratio(times(kLine, 3)), 2.5);
  EXPECT_GT(compression_ratio(times(" No, no, no.", 20)), 10);
}

TEST(LoopingRuns, FindOneTextThreeTimesInARowOrHalfAMinuteThatCompressesTooWell) {
  const std::string_view other = " And then they went home.";
  const std::string_view again = " you don't mean that you thought me so silly";
  struct Case {
    Transcript segments;
    std::vector<SegmentRun> runs;
  };
  const std::vector<Case> cases{
      {spoken({kSpeech, kLine, kOther}), {}},
      // Twice can be what was said.
      {spoken({kSpeech, kLine, kLine, other}), {}},
      // Punctuation and case do not hide a repeat.
      {spoken({kSpeech, kLine, again, kLine, kLine, kOther, kLine, kLine, kLine}),
       {{1, 5}, {6, 9}}},
      {spoken({kSpeech, other, kLine, other, kLine, other, kLine, kOther}), {{1, 7}}},
      // Within a segment or two, however much other text is around.
      {spoken({kSpeech, times(" and then they went home,", 5), kOther}), {{1, 2}}},
      {spoken({"", "", "", ""}), {}},
  };
  for (const auto& [segments, runs] : cases) EXPECT_EQ(looping_runs(segments), runs);
}

/// A detector that heard speech where the test says, whatever it is asked.
struct Hearing {
  std::vector<HeardSpeech> speech;
  std::vector<std::pair<Duration, Duration>> asked;

  HearSpeech callback() {
    return one_by_one([this](Duration from, Duration to) {
      asked.emplace_back(from, to);
      return speech;
    });
  }
};

TEST(LastSpeechEnds, CountsFromTheStartOfWhatItAsksAbout) {
  // The detector of the gated road gives all it heard, whatever it is asked.
  const std::vector<HeardSpeech> heard{{1s, 3s}, {8s, 12s}, {20s, 25s}};
  const struct {
    Duration from, to;
    std::optional<Duration> ends;
  } cases[] = {
      {0s, 30s, 25s},
      {2s, 10s, 8s},  // Speech that goes on past the end ends there.
      {5s, 15s, 7s},
      {12s, 20s, std::nullopt},
      {13s, 19s, std::nullopt},
  };
  for (const auto& [from, to, ends] : cases) {
    Hearing hearing{heard};
    EXPECT_EQ(last_speech_ends(hearing.callback(), from, to), ends) << to_seconds(from);
    EXPECT_THAT(hearing.asked, ElementsAre(std::pair{from, to}));
  }
}

TEST(FindRedecodings, SpeechThatNoSegmentCoversIsDecodedAgainWithSomeRecordingAroundIt) {
  // The detector also hears the speech of the segments, from a little before to a little after.
  Hearing hearing{{{200ms, 4300ms}, {5600ms, 9s}, {14600ms, 19s}}};
  const Transcript segments = spoken({kLine, "", "", kLine});
  EXPECT_THAT(find_redecodings({segments[0], segments[3]}, 20s, hearing.callback()),
              ElementsAre(Redecoding{4800ms, 9400ms, 1, 1}));
  // Only the pauses long enough to hold a word are looked at.
  EXPECT_THAT(hearing.asked, ElementsAre(std::pair{4s, 15s}));

  // Nor is a word's fading end, or a breath in a pause, speech of its own.
  hearing.speech = {{200ms, 4600ms}, {7s, 7400ms}, {14600ms, 19s}};
  EXPECT_THAT(find_redecodings({segments[0], segments[3]}, 20s, hearing.callback()), IsEmpty());

  hearing.speech = {{2s, 6s}};
  EXPECT_THAT(find_redecodings({}, 10s, hearing.callback()),
              ElementsAre(Redecoding{1200ms, 6400ms, 0, 0}));
}

TEST(FindRedecodings, SpeechUnderASegmentThatItsTextCannotFillIsDecodedAgain) {
  // Whisper stretched a word over eleven seconds.
  const Transcript segments{{.text = std::string(kLine), .start = 0s, .end = 4s},
                            {.text = " Large.", .start = 5s, .end = 16s},
                            {.text = std::string(kLine), .start = 17s, .end = 21s}};
  Hearing hearing{{{0s, 4300ms}, {5s, 16s}, {17s, 21s}}};
  EXPECT_THAT(find_redecodings(segments, 22s, hearing.callback()),
              ElementsAre(Redecoding{4s, 17s, 1, 2}));
  // Only the segment that lasts longer than its text could take makes the detector listen.
  EXPECT_THAT(hearing.asked, ElementsAre(std::pair{5s, 16s}));

  // Said slowly, with a breath after it, or followed by a silence.
  for (const std::vector<HeardSpeech>& speech : {std::vector<HeardSpeech>{{5s, 6s}, {10s, 10500ms}},
                                                 std::vector<HeardSpeech>{{5s, 6500ms}}}) {
    hearing.speech = speech;
    EXPECT_THAT(find_redecodings(segments, 22s, hearing.callback()), IsEmpty());
  }

  // A Han character is a syllable: nine seconds of slow Chinese are thirty of them, where thirty
  // letters cannot fill as long.
  hearing = {{{0s, 9s}}};
  const auto over_nine_seconds = [](std::string_view text) {
    return Transcript{{.text = std::string(text), .end = 9s}};
  };
  EXPECT_THAT(find_redecodings(over_nine_seconds("我们需要在这个月底之前批准预算，然后再讨论明年的"
                                                 "工作计划和安排。"),
                               9s, hearing.callback()),
              IsEmpty());
  EXPECT_THAT(find_redecodings(over_nine_seconds(" We need to approve the budget now."), 9s,
                               hearing.callback()),
              ElementsAre(Redecoding{0s, 9s, 0, 1}));

  // A long text over a long stretch of speech fills it.
  hearing = {{{0s, 20s}}};
  EXPECT_THAT(
      find_redecodings({{.text = std::string(kSpeech), .end = 20s}}, 20s, hearing.callback()),
      IsEmpty());
  EXPECT_THAT(hearing.asked, IsEmpty());
}

TEST(FindRedecodings, ALoopIsDecodedAgainAsFarAsTheSegmentsAroundIt) {
  Hearing hearing{{{0s, 60s}}};
  Transcript segments = spoken({kSpeech, kLine, kLine, kLine, kLine, kOther});
  shift_segment(segments[5], 3s);
  EXPECT_THAT(find_redecodings(segments, 60s, hearing.callback()),
              ElementsAre(Redecoding{4s, 28s, 1, 5}, Redecoding{32s, 60s, 6, 6}));
  // Whether each saying has speech of its own, and then the pause after the loop.
  EXPECT_THAT(hearing.asked,
              ElementsAre(std::pair{5s, 9s}, std::pair{10s, 14s}, std::pair{15s, 19s},
                          std::pair{20s, 24s}, std::pair{32s, 60s}));

  const Transcript looping = spoken({kLine, kLine, kLine});
  EXPECT_THAT(find_redecodings(looping, 20s, hearing.callback()),
              ElementsAre(Redecoding{0s, 20s, 0, 3}));
}

TEST(FindRedecodings, ASentenceSaidAgainAfterAPauseIsNoLoop) {
  // Each saying of the line lasts about 2.8 s, with a pause of 1.6 s between.
  const Transcript thrice{{.text = std::string(kLine), .start = 0s, .end = 3500ms},
                          {.text = std::string(kLine), .start = 4500ms, .end = 8s},
                          {.text = std::string(kLine), .start = 9s, .end = 12500ms}};
  const std::vector<HeardSpeech> sayings{{200ms, 3s}, {4600ms, 7400ms}, {9100ms, 11900ms}};
  struct Case {
    const char* what;
    std::vector<HeardSpeech> heard;
    bool loop;
  };
  const Case cases[] = {
      {"said three times", sayings, false},
      {"over speech without a pause", {{0s, 12500ms}}, true},
      {"over no speech", {}, true},
      {"over speech of other lengths", {{200ms, 3s}, {4600ms, 8s}, {9100ms, 11s}}, true},
  };
  for (const auto& [what, heard, loop] : cases) {
    Hearing hearing{heard};
    EXPECT_EQ(find_redecodings(thrice, 13s, hearing.callback()).empty(), !loop) << what;
  }

  // Written once over both sayings, it is decoded again.
  Hearing hearing{{sayings[0], sayings[1]}};
  const Transcript once{{.text = std::string(kLine), .start = 0s, .end = 8s}};
  EXPECT_THAT(find_redecodings(once, 8s, hearing.callback()),
              ElementsAre(Redecoding{0s, 8s, 0, 1}));
}

TEST(SaidApart, EachSegmentHoldsASayingOfItsOwnWithAPauseBetween) {
  // The line takes about 2.6 s said once.
  const TranscriptSegment first{.text = std::string(kLine), .start = 0s, .end = 3500ms};
  const TranscriptSegment second{.text = std::string(kLine), .start = 4500ms, .end = 8s};
  const struct {
    const char* what;
    std::vector<HeardSpeech> heard;
    bool apart;
    bool second_holds_a_saying;
  } cases[] = {
      {"two sayings", {{200ms, 3s}, {4600ms, 7400ms}}, true, true},
      {"no pause between", {{200ms, 8s}}, false, true},
      {"too little speech under one", {{200ms, 3s}, {4600ms, 5400ms}}, false, false},
      {"far more under one than the other", {{200ms, 2s}, {4600ms, 7400ms}}, false, true},
      {"only the first one's fading end under the second", {{200ms, 4800ms}}, false, false},
  };
  for (const auto& [what, heard, apart, holds] : cases) {
    EXPECT_EQ(said_apart(first, second, heard), apart) << what;
    EXPECT_EQ(said_apart(second, first, heard), apart) << what;
    EXPECT_EQ(holds_a_saying(second, heard), holds) << what;
  }
}

}  // namespace
}  // namespace dorsk::file_transcription
