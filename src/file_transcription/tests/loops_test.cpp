/*
 * Pins down what counts as looping text at three levels: how far a string compresses, whether one
 * text repeats within itself, and which runs of segments in a transcript repeat. Each check has
 * near misses beside its hits, such as a sentence said twice or a one-word reply repeated, so a
 * looser rule fails here as well as a stricter one.
 */
#include "file_transcription/loops.h"

#include "dorsk/testing/testing.h"
#include "file_transcription/tests/spoken_segments.h"

namespace dorsk::file_transcription {
namespace {

using namespace sample_texts;

// Adds no separator, so a text needs its own leading space to keep the copies apart as words.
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

TEST(GoesRound, IsALoopWithinOneTextLongEnoughNotToBeARepliesRepeat) {
  EXPECT_TRUE(goes_round(" But he is, he is, he is, he is, he is, he is, he is, he is"));
  // Repeats as purely as the line above, but is only 20 characters long against 59.
  EXPECT_FALSE(goes_round(" Yes. Yes. Yes. Yes."));
  EXPECT_FALSE(goes_round(kSpeech));
  EXPECT_FALSE(goes_round(""));
}

TEST(RepeatsItsWords, IsTwoWordsOrMoreThreeTimesInARowTheThirdTimeTwoAtLeast) {
  // In the first case "the house of" comes twice whole and then breaks off after "the house",
  // which is enough for a third time.
  const std::vector<std::pair<std::string_view, bool>> cases{
      {" then did he hear, tell the human voice, pick, in the house of the house of the house.",
       true},
      {" But he is, he is, he is.", true},
      {" 好的好的好的", true},
      // Said twice, or one word over and over, as people do.
      {" Does everyone agree? Does everyone agree?", false},
      {" in the house of the house.", false},
      {" No, no, no, no.", false},
      {kSpeech, false},
      {"", false},
  };
  for (const auto& [text, repeats] : cases) EXPECT_EQ(repeats_its_words(text), repeats) << text;
}

TEST(LoopingRuns, FindOneTextThreeTimesInARowOrHalfAMinuteThatCompressesTooWell) {
  const std::string_view other = " And then they went home.";
  const std::string_view again = " you don't mean that you thought me so silly";
  struct Case {
    Transcript segments;
    // Half-open ranges of segment indices: {1, 5} covers segments 1 to 4, and {1, 7} three rounds
    // of a pair of alternating texts.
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
      // Where too little of a segment loops for it to compress well.
      {spoken({kSpeech, std::string(kLine) + " of the house of the house of the house", kOther}),
       {{1, 2}}},
      {spoken({"", "", "", ""}), {}},
  };
  for (const auto& [segments, runs] : cases) EXPECT_EQ(looping_runs(segments), runs);
}

}  // namespace
}  // namespace dorsk::file_transcription
