#include "file_transcription/neighbours_words.h"

#include "dorsk/base/text.h"
#include "dorsk/testing/testing.h"
#include "file_transcription/tests/spoken_segments.h"

namespace dorsk::file_transcription {
namespace {

using namespace sample_texts;

/// A segment of the words of `text`, each half a second long, from `start`.
TranscriptSegment timed(std::string_view text, Duration start) {
  TranscriptSegment segment{.text = std::string(text), .start = start};
  for (const std::string_view word : split_white_space(text)) {
    segment.words.push_back({fmt::format(" {}", word), start, start + 500ms});
    start += 500ms;
  }
  segment.end = start;
  return segment;
}

void expect_same_segments(const Transcript& got, const Transcript& wanted) {
  ASSERT_EQ(got.size(), wanted.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].text, wanted[i].text);
    EXPECT_EQ(got[i].words, wanted[i].words);
    EXPECT_EQ(std::pair(got[i].start, got[i].end), std::pair(wanted[i].start, wanted[i].end));
  }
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

TEST(DropNeighboursWords, WhereTheStretchTakesInItsNeighboursASentenceApartFromThemWasSaidTwice) {
  const Transcript segments = spoken({kLine, kOther, kSpeech});
  const Transcript again{{.text = std::string(kLine), .start = 5s, .end = 9s},
                         {.text = std::string(kSpeech), .start = 9s, .end = 11s}};
  const Redecoding stretch{4s, 10s, 1, 2};
  Transcript kept = again;
  drop_neighbours_words(kept, segments, stretch, kApartIsSaidTwice);
  EXPECT_EQ(kept, Transcript{again[0]});
  kept = again;
  drop_neighbours_words(kept, segments, stretch);
  EXPECT_EQ(kept, Transcript{});
}

TEST(DropNeighboursWords, ASentenceSaidApartFromANeighbourThatSaysItTooWasSaidTwice) {
  const Transcript segments = spoken({kLine, kOther, kSpeech});
  const Transcript again{{.text = std::string(kSpeech), .start = 5s, .end = 9s}};
  const Redecoding stretch{4s, 10s, 1, 2};
  const auto apart_from = [](std::size_t apart) {
    return [apart](const TranscriptSegment&, std::size_t neighbour) { return neighbour == apart; };
  };
  Transcript kept = again;
  drop_neighbours_words(kept, segments, stretch, apart_from(2));
  EXPECT_EQ(kept, again);
  // Where the neighbour's times may be off, the speech may be its own.
  kept = again;
  drop_neighbours_words(kept, segments, stretch, apart_from(0));
  EXPECT_EQ(kept, Transcript{});
}

TEST(DropEchoes, LeavesOutASentenceHeardOnceMoreRightAfterItselfUnlessItWasSaidAgain) {
  const auto at = [](std::string_view text, Duration start, Duration end) {
    return TranscriptSegment{.text = std::string(text), .start = start, .end = end};
  };
  // The line takes about 2.6 s said once.
  const Transcript heard_again{at(kLine, 0s, 3s), at(" that you thought me so silly?", 3s, 4s),
                               at(kOther, 5s, 14s)};
  Transcript again = heard_again;
  drop_echoes(again, {{{0s, 3s}, {5s, 14s}}});
  EXPECT_EQ(again, (Transcript{heard_again[0], heard_again[2]}));

  const Transcript said_twice{at(kLine, 0s, 3500ms), at(kLine, 4500ms, 8s)};
  again = said_twice;
  drop_echoes(again, {{{200ms, 3s}, {4600ms, 7400ms}}});
  EXPECT_EQ(again, said_twice);

  // Said again after a pause, and split by Whisper in two: its first part has speech of its own.
  const Transcript split{at(kLine, 0s, 3500ms), at(" You don't mean that", 4500ms, 6s),
                         at(" you thought me so silly?", 6s, 8s)};
  again = split;
  drop_echoes(again, {{{200ms, 3s}, {4600ms, 7400ms}}});
  EXPECT_EQ(again, split);
}

TEST(SaidAgainBeside, TakesInTheNeighboursOfWhichTheStretchSaysASentenceAgain) {
  const Transcript segments = spoken({kSpeech, kLine, kOther, " Then they left.", kSpeech, kLine});
  const Redecoding stretch{14s, 15s, 3, 3};
  struct Case {
    std::vector<std::string_view> again;
    SegmentRun said;
  };
  const std::vector<Case> cases{
      {{" And then they all went home."}, {3, 3}},
      {{" You don't mean that you thought me so silly.", " And then they all went home."}, {1, 3}},
      {{" And then they all went home.", kSpeech}, {3, 5}},
      // Only the two segments on either side are neighbours.
      {{std::string_view(kLine).substr(0, 20)}, {1, 3}},
      // Too few letters to be a sentence, and the words that the segment before ended with.
      {{" Then they left.", " And then they all went home."}, {3, 3}},
      {{" the summer holidays began.", " And then they all went home."}, {3, 3}},
  };
  for (const auto& [again, said] : cases) {
    Transcript heard;
    for (const std::string_view text : again) heard.push_back({.text = std::string(text)});
    EXPECT_EQ(said_again_beside(heard, segments, stretch), said) << again.front();
  }
}

TEST(DropNeighboursWords, TrimsTheWordsThatASegmentBesideTheStretchEndedOrBeganWith) {
  const Transcript segments{
      {.text = " We need to approve the budget before the end of the month.", .end = 2s},
      {.text = " Ask what you can do for your country.", .start = 9s, .end = 11s}};
  Transcript again{timed(" end of the month. And so", 1500ms),
                   timed(" My fellow Americans, ask what you", 6s)};
  drop_neighbours_words(again, segments, {1500ms, 9s, 1, 1});
  expect_same_segments(again, {timed(" And so", 3500ms), timed(" My fellow Americans,", 6s)});

  // A word of few letters may well be said again.
  again = {timed(" month. Yes.", 1500ms), timed(" So ask", 6s)};
  const Transcript kept = again;
  drop_neighbours_words(again, segments, {1500ms, 9s, 1, 1});
  EXPECT_EQ(again, kept);
}

TEST(DropNeighboursWords, ANeighbourWithoutASayingOfItsOwnIsTrimmedWhereTheStretchHearsItAgain) {
  // Before a sentence said twice, Whisper's times slid: the segment before the stretch has the
  // first saying's text over the end of the sentence before, and the stretch heard both sayings.
  const Transcript segments{
      {.text = " Anon.", .start = 0s, .end = 1s},
      {.text = " What has happened unto me?", .start = 1s, .end = 2s},
      {.text = " It must be in the neighbourhood.", .start = 2s, .end = 14s},
      {.text = " If called to a case of poisoning,", .start = 14s, .end = 17s}};
  const Redecoding stretch{2s, 14s, 2, 3};
  const auto holding = [](bool holds) { return [holds](std::size_t) { return holds; }; };
  const TranscriptSegment heard = timed(
      " What has happened to me? What has happened to me? He asked himself, if called unto a case "
      "of poisoning.",
      3s);
  Transcript again{heard};
  drop_neighbours_words(again, segments, stretch, kApartIsSaidTwice, holding(false));
  expect_same_segments(again, {timed(" What has happened to me? He asked himself,", 5500ms)});

  // Where the neighbours hold sayings of their own, the stretch heard the sentences said again.
  again = {heard};
  drop_neighbours_words(again, segments, stretch, kApartIsSaidTwice, holding(true));
  EXPECT_EQ(again, Transcript{heard});

  // Another sentence that sounds a little like it is no copy of it.
  const TranscriptSegment other = timed(" What has become of me? He asked himself.", 3s);
  again = {other};
  drop_neighbours_words(again, segments, stretch, kApartIsSaidTwice, holding(false));
  EXPECT_EQ(again, Transcript{other});
}

TEST(KeepUnsaidSentences, PutsBackTheSentencesOfReplacedSegmentsThatTheStretchDoesNotSay) {
  const Transcript segments = spoken({kLine, kOther, kSpeech, " Anon."});
  const auto at = [](std::string_view text, Duration start, Duration end) {
    return TranscriptSegment{.text = std::string(text), .start = start, .end = end};
  };
  const TranscriptSegment other_heard_otherwise =
      at(" The budget was approved in March after a long meeting where every department argued"
         " for its share, and the director promised a review of travel costs before the summer"
         " holidays.",
         6s, 9s);
  // Whisper said the line twice with the speech between, and put the next sentence on it.
  const Transcript said_twice{at(kLine, 1s, 3s), at(kSpeech, 4s, 6s), at(kLine, 7s, 8s)};
  const Transcript looping = spoken({kLine, kLine, kLine, kLine});
  const Transcript said_beside = spoken({kOther, kLine, kOther});
  // Decoded again, the stretch said the line and the speech, and jumped over the speech of the
  // budget between them, which the detector heard.
  const Transcript jumped{at(kLine, 0s, 3s), at(kSpeech, 11s, 14s)};
  const std::vector<HeardSpeech> heard_jumped{{0s, 3s}, {6s, 9s}, {11s, 14s}};
  struct Case {
    const char* what;
    const Transcript& segments;
    Redecoding stretch;
    Transcript again;
    std::vector<HeardSpeech> heard;
    Transcript kept;
  };
  const Case cases[] = {
      {"a sentence beyond the stretch",
       segments,
       {4s, 14s, 1, 3},
       {segments[1]},
       {},
       {segments[1], segments[2]}},
      {"one heard otherwise",
       segments,
       {4s, 14s, 1, 2},
       {other_heard_otherwise},
       {},
       {other_heard_otherwise}},
      {"where its speech is, between what was said around it",
       segments,
       {0s, 14s, 0, 3},
       jumped,
       heard_jumped,
       {jumped[0], at(kOther, 6s, 9s), jumped[1]}},
      {"after what was said before it, within the stretch",
       segments,
       {0s, 9s, 0, 2},
       said_twice,
       {},
       {said_twice[0], said_twice[1], said_twice[2], at(kOther, 8s, 9s)}},
      {"none said before it",
       segments,
       {0s, 14s, 0, 3},
       {segments[2]},
       {},
       {segments[0], segments[1], segments[2]}},
      {"one said beside it", said_beside, {0s, 4s, 0, 1}, {}, {}, {}},
      {"a few words", segments, {14s, 20s, 3, 4}, {}, {}, {}},
      {"a loop", looping, {0s, 20s, 0, 4}, {segments[1]}, {}, {segments[1]}},
  };
  for (const Case& test : cases) {
    Transcript again = test.again;
    keep_unsaid_sentences(again, test.segments, test.stretch, test.heard);
    EXPECT_EQ(again, test.kept) << test.what;
    EXPECT_TRUE(std::ranges::is_sorted(again, {}, &TranscriptSegment::start)) << test.what;
  }
}

}  // namespace
}  // namespace dorsk::file_transcription
