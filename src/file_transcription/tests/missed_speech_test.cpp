#include "file_transcription/missed_speech.h"
#include "dorsk/testing/testing.h"

namespace dorsk::file_transcription {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::string_view kSpeech =
    " Margaret said, as he returned from showing his guest downstairs, that she could not help"
    " watching his face with some anxiety when the master made his confession of having been a"
    " shop boy. I really liked that account of himself better than anything else he said.";
constexpr std::string_view kOther =
    " The budget was approved in March, after a long meeting in which every department argued"
    " for its own share, and the director finally promised a review of the travel costs before"
    " the summer holidays began.";
constexpr std::string_view kLine = " You don't mean that you thought me so silly?";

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

/// Segments of the given texts, each four seconds long with a second between.
Transcript spoken(std::initializer_list<std::string_view> texts) {
  Transcript segments;
  Duration start{};
  for (const std::string_view text : texts) {
    segments.push_back({.text = std::string(text), .start = start, .end = start + 4s});
    start += 5s;
  }
  return segments;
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
    return [this](Duration from, Duration to) {
      asked.emplace_back(from, to);
      return speech;
    };
  }
};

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

TEST(FindRedecodings, ALoopIsDecodedAgainAsFarAsTheSegmentsAroundIt) {
  Hearing hearing{{{0s, 60s}}};
  Transcript segments = spoken({kSpeech, kLine, kLine, kLine, kLine, kOther});
  shift_segment(segments[5], 3s);
  EXPECT_THAT(find_redecodings(segments, 60s, hearing.callback()),
              ElementsAre(Redecoding{4s, 28s, 1, 5}, Redecoding{32s, 60s, 6, 6}));
  EXPECT_THAT(hearing.asked, ElementsAre(std::pair{32s, 60s}));

  const Transcript looping = spoken({kLine, kLine, kLine});
  EXPECT_THAT(find_redecodings(looping, 20s, hearing.callback()),
              ElementsAre(Redecoding{0s, 20s, 0, 3}));
}

TEST(DropNeighboursWords, LeavesOutWhatASegmentBesideTheStretchSaidAlready) {
  const Transcript segments = spoken({" Has got a little too much of steel.", " Anon.", kLine,
                                      kOther, " Then they left.", kSpeech});
  const Transcript heard =
      spoken({" a little too much of steel", " What has happened to me?", " then they left",
              " Anon.", " Has got a littler tomb of steel.", " Why, Anon."});
  Transcript again = heard;
  drop_neighbours_words(again, segments, {9s, 10s, 2, 2});
  // Heard a little otherwise is heard, but a short text must be there as it stands; and the third
  // segment after the stretch is no neighbour.
  EXPECT_EQ(again, (Transcript{heard[1], heard[2], heard[5]}));

  // Nor what a loop gave of the loop itself.
  again = heard;
  drop_neighbours_words(again, segments, {4s, 15s, 0, 2});
  EXPECT_EQ(again, heard);
}

TEST(DropNeighboursWords, TrimsTheWordsThatASegmentBesideTheStretchEndedOrBeganWith) {
  const Transcript segments{
      {.text = " We need to approve the budget before the end of the month.", .end = 2s},
      {.text = " Ask what you can do for your country.", .start = 9s, .end = 11s}};
  const auto timed = [](std::initializer_list<std::string_view> words, Duration start) {
    TranscriptSegment segment{.start = start};
    for (const std::string_view word : words) {
      segment.text += word;
      segment.words.push_back({std::string(word), start, start + 500ms});
      start += 500ms;
    }
    segment.end = start;
    return segment;
  };
  Transcript again{timed({" end", " of", " the", " month.", " And", " so"}, 1500ms),
                   timed({" My", " fellow", " Americans,", " ask", " what", " you"}, 6s)};
  drop_neighbours_words(again, segments, {1500ms, 9s, 1, 1});
  const Transcript trimmed{timed({" And", " so"}, 3500ms),
                           timed({" My", " fellow", " Americans,"}, 6s)};
  ASSERT_EQ(again.size(), 2);
  for (std::size_t i = 0; i < again.size(); ++i) {
    EXPECT_EQ(again[i].text, trimmed[i].text);
    EXPECT_EQ(again[i].words, trimmed[i].words);
    EXPECT_EQ(std::pair(again[i].start, again[i].end), std::pair(trimmed[i].start, trimmed[i].end));
  }

  // A word of few letters may well be said again.
  again = {timed({" month.", " Yes."}, 1500ms), timed({" So", " ask"}, 6s)};
  const Transcript kept = again;
  drop_neighbours_words(again, segments, {1500ms, 9s, 1, 1});
  EXPECT_EQ(again, kept);
}

}  // namespace
}  // namespace dorsk::file_transcription
