/*
 * Checks how time intervals are matched to speaker turns, and how a transcript is then cut and
 * labelled. All cases share one set of turns, in which speaker 0 talks both before and after
 * speaker 1.
 */
#include "dorsk/core/speakers.h"

#include "dorsk/testing/testing.h"

namespace dorsk {
namespace {

const std::vector<SpeakerTurn> kTurns{{0s, 2s, 0}, {2s, 4s, 1}, {4s, 5s, 0}};

TEST(SpeakerForInterval, TakesTheLongestOverlapInAll) {
  EXPECT_EQ(speaker_for_interval(500ms, 5s, kTurns), 0U);  // Two turns add up.
  // Both speakers overlap by 500 ms, and the tie goes to the higher number.
  EXPECT_EQ(speaker_for_interval(1500ms, 2500ms, kTurns), 1U);
  // Touching the end of the last turn is no overlap.
  EXPECT_EQ(speaker_for_interval(5s, 6s, kTurns), std::nullopt);
}

TEST(AttributeSpeakers, CutsOnlyWhereTheSpeakerChanges) {
  // Its last word lies after all turns and so becomes a piece without a speaker. The pieces take
  // their text from the words, never from `text`.
  const TranscriptSegment mixed{
      .text = "unused",
      .words = {{" One", 0s, 1s}, {" two", 1s, 2s}, {" three", 2s, 3s}, {" four", 6s, 7s}},
      .aux_text = "translation",
      .utterance = 7};
  // A single run leaves the segment's own text alone, capital and full stop included.
  const TranscriptSegment whole{.text = "Kept.", .words = {{" kept", 2s, 3s}}};
  const TranscriptSegment untimed{.text = "Untimed", .start = 4s, .end = 5s};
  // No turn reaches it, so speaker 9 must survive.
  const TranscriptSegment outside{.text = "Outside", .speaker = 9, .start = 8s, .end = 9s};

  const Transcript cut = attribute_speakers({mixed, whole, untimed, outside}, kTurns);

  std::vector<std::pair<std::string, std::optional<std::uint32_t>>> said;
  for (const TranscriptSegment& segment : cut) said.emplace_back(segment.text, segment.speaker);
  EXPECT_EQ(said, (decltype(said){{"One two", 0},
                                  {"three", 1},
                                  {"four", std::nullopt},
                                  {"Kept.", 1},
                                  {"Untimed", 0},
                                  {"Outside", 9}}));
  // The piece keeps the utterance number but not the translation.
  EXPECT_EQ(cut[1], (TranscriptSegment{.text = "three",
                                       .words = {mixed.words[2]},
                                       .speaker = 1,
                                       .start = 2s,
                                       .end = 3s,
                                       .utterance = 7}));
}

}  // namespace
}  // namespace dorsk
