#include "file_transcription/hearing.h"

#include "dorsk/testing/testing.h"

namespace dorsk::file_transcription {
namespace {

using ::testing::ElementsAre;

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

TEST(FirstSpeechBegins, IsWhereTheDetectorFirstHearsSpeechAWindowAtATime) {
  const struct {
    std::vector<HeardSpeech> heard;
    std::optional<Duration> begins;
    std::size_t asked;
  } cases[] = {
      {{{7s, 9s}, {12s, 14s}}, 7s, 1},
      {{{28s, 35s}}, 28s, 1},  // Speech that goes on past a window begins in it.
      {{{45s, 50s}}, 45s, 2},
      {{}, std::nullopt, 3},  // Each window of the 70 s, to the end.
  };
  for (const auto& [heard, begins, asked] : cases) {
    Hearing hearing{heard};
    EXPECT_EQ(first_speech_begins(hearing.callback(), {0s, 70s}), begins);
    EXPECT_EQ(hearing.asked.size(), asked);
  }
  // From later in the recording, speech before is not heard, and speech going on is.
  Hearing hearing{{{7s, 9s}, {45s, 50s}}};
  EXPECT_EQ(first_speech_begins(hearing.callback(), {10s, 70s}), 45s);
  EXPECT_THAT(hearing.asked, ElementsAre(std::pair(10s, 40s), std::pair(40s, 70s)));
  EXPECT_EQ(first_speech_begins(hearing.callback(), {8s, 70s}), 8s);
}

TEST(Remembering, HearsEachStretchOnceAndAnswersInTheOrderAsked) {
  Hearing hearing{.speech = {{1s, 3s}}};
  const HearSpeech hear = remembering(hearing.callback());
  const std::vector<Stretch> first{{0s, 5s}, {5s, 9s}, {0s, 5s}};
  const std::vector<Stretch> again{{5s, 9s}, {2s, 4s}};
  EXPECT_EQ(hear(first).size(), 3);
  EXPECT_EQ(hear(again).size(), 2);
  EXPECT_THAT(hearing.asked, ElementsAre(std::pair(0s, 5s), std::pair(5s, 9s), std::pair(2s, 4s)));
}

TEST(PausesWithin, AreThoseAsLongAsAskedBetweenTheSpeechWithinTheStretch) {
  const std::vector<HeardSpeech> heard{{1s, 3s}, {3200ms, 5s}, {6s, 8s}, {12s, 14s}};
  EXPECT_EQ(pauses_within({0s, 20s}, heard, 800ms), (std::vector<Stretch>{{5s, 6s}, {8s, 12s}}));
  EXPECT_EQ(pauses_within({0s, 20s}, heard, 100ms).size(), 3);
  // Speech cut off at the stretch's edges still parts a pause within it.
  EXPECT_EQ(pauses_within({4s, 13s}, heard, 800ms), (std::vector<Stretch>{{5s, 6s}, {8s, 12s}}));
  EXPECT_EQ(pauses_within({6500ms, 11s}, heard, 800ms), std::vector<Stretch>{});
  EXPECT_EQ(speech_within({4s, 13s}, heard), 1s + 2s + 1s);
}

}  // namespace
}  // namespace dorsk::file_transcription
