/*
 * Checks how two texts are compared when they may be two hearings of the same speech: by their
 * words rather than case or punctuation, with some tolerance for words heard otherwise, and with
 * each Han character as a word. Yes or no questions about whole texts and their edges come first,
 * then functions that count or return the words at a seam, then estimates of how long a text takes
 * to say. The tests work on literal texts, share no state and can run in any order. Matches stand
 * beside near misses, so a changed tolerance has to satisfy both sides.
 */
#include "file_transcription/spoken_words.h"

#include "dorsk/base/text.h"
#include "dorsk/testing/testing.h"

namespace dorsk::file_transcription {
namespace {

// A short part has to be found as whole words: "No" is not said by "know", although its letters
// are in it. A longer part may differ a little, as "budgets" does for "budget" among nine words. A
// part with no words at all, "...", counts as said by whatever it is compared with; several of the
// other functions answer false to it.
TEST(SaysTheWordsOf, FindsAFewWordsAsWordsAndMoreHeardALittleOtherwise) {
  const struct {
    std::string_view whole, part;
    bool says;
  } cases[] = {
      {" I don't know what you mean.", " No.", false},
      {" I don't know. No, no.", " No.", true},
      {" Why did you not send me that news?", " No.", false},
      {" Yes, I think so.", " Yes.", true},
      {" So, yes, I think.", " think, yes", false},  // Not in that order.
      {" We need to approve the budget before the end of the month.",
       " we need to approve the budgets before the end", true},
      {" We need to approve the budget before the end of the month.",
       " My sister grows red flowers in the garden.", false},
      // Without spaces, each Han character is a word.
      {"我们需要在月底前批准预算。", "预算。", true},
      {"我们需要在月底前批准预算。", "我们需要在月底前批准预算", true},
      {"我们需要在月底前批准预算。", "他不知道。", false},
      {" We need to approve the budget.", "我们需要在月底前批准预算。", false},
      {" Anything.", "...", true},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after one fails, and the streamed texts
  // tell which row it was. No space follows " in" because the English texts begin with their own.
  for (const auto& [whole, part, says] : cases)
    EXPECT_EQ(says_the_words_of(whole, part), says) << part << " in" << whole;
}

// Sharing two words is not enough if they come in another order: " He said it was cold." has both
// "he" and "said", but in the sentence "said" comes before "he". Two Han characters make two
// words, so "预算" is enough.
TEST(SaysSomeOfTheWordsOf, WantsTwoOfThemOrAllOfAShorterText) {
  const std::string_view sentence = " \"Margaret,\" said Mr. Hale, as he returned downstairs.";
  struct Case {
    std::string_view heard;
    std::string_view text;
    bool expected;
  };
  const std::vector<Case> cases{
      {" said Mr. Hale", sentence, true},           {" He.", sentence, false},
      {" He said it was cold.", sentence, false},   {" Yes.", " Yes.", true},
      {"预算", "我们需要在月底前批准预算。", true}, {"", sentence, false},
  };
  for (const auto& [heard, text, expected] : cases)
    EXPECT_EQ(says_some_of_the_words_of(heard, text), expected) << heard << " of" << text;
}

// The part must be held whole, but a few words may lie between it and the edge: "of a truth"
// follows "replied he", and "Yes." precedes "We need to". Words at the far end do not count, so "
// Art thou he." is refused among the last words. Here "..." is held by neither edge.
TEST(HoldsAmongItsEdgeWords, WantAllTheWordsWithAFewOfItsOwnBesideThem) {
  const std::string_view ending = " Art thou he, and my lady heard him, replied he, \"Of a truth";
  const std::string_view beginning =
      " But she said, \"Whoever thou ceased awake, he is the reciter.\"";
  // Plain function pointers let one table serve both edges. Deducing them with auto needs each
  // name to have a single overload; with a second one, this would no longer compile.
  constexpr auto last = holds_among_its_last_words;
  constexpr auto first = holds_among_its_first_words;
  struct Case {
    bool (*holds)(std::string_view, std::string_view);
    std::string_view whole;
    std::string_view part;
    bool expected;
  };
  const std::vector<Case> cases{
      {last, ending, " replied he.", true},
      {last, ending, " Replied he, of a truth.", true},
      {last, " We need to approve the budget. Yes.", " Yes.", true},
      {last, ending, " Art thou he.", false},
      {last, ending, " replied he, I heard him not.", false},
      {last, " I don't know.", " No.", false},
      {last, " Something warm and living quickeneth me. It must be in the neighbourhood.",
       " the neighborhood.", true},
      {last, ending, "...", false},
      {first, beginning, " But she said", true},
      {first, " Yes. We need to approve the budget.", " We need to", true},
      {first, beginning, " he is the reciter.", false},
      {first, beginning, " But she said that he was asleep.", false},
      {first, " No, I don't know.", " I don't know what you mean.", false},
      {first, beginning, "...", false},
  };
  for (const auto& [holds, whole, part, expected] : cases)
    EXPECT_EQ(holds(whole, part), expected) << part << " in" << whole;
}

// The order of arguments matters: the question is whether the second text has words that the first
// lacks, not the reverse. The first text may have many words of its own, as the line does beside "
// them.", without that making the second one different.
TEST(SaysOtherWordsThan, WantsAWordOrTwoMissingOrMostLettersOfMore) {
  const std::string_view line = " When however, the loose tra was quite nice and to them,";
  EXPECT_TRUE(says_other_words_than(line, " You don't need that you thought me so silly."));
  EXPECT_TRUE(says_other_words_than(line, " Ben"));
  // "No" is missing here even though its letters are in "know", so a short word is compared with
  // whole words.
  EXPECT_TRUE(says_other_words_than(" I don't know what you mean.", " No."));
  // The same words heard far otherwise, and a word of it.
  EXPECT_FALSE(says_other_words_than(line, " The 2st was quite nice and today."));
  EXPECT_FALSE(says_other_words_than(line, " them."));
  // Without words there is nothing that could be missing, so the answer is false.
  EXPECT_FALSE(says_other_words_than(line, "..."));
}

TEST(HearTheSame, TakesNearlyTheSameLettersAsManyOfThemButForAWord) {
  // Two letters of twenty differ, "said" against "says", which is still the same hearing.
  EXPECT_TRUE(hear_the_same(" Then we shall see, said he.", " Then we shall see, says he."));
  EXPECT_FALSE(hear_the_same(" Yes.", " Yes. Yes."));
  // One added word of five letters after a sentence of twenty-four must be enough to tell them
  // apart. A tolerance that grows with the length of the text must not swallow a short reply at
  // its end.
  EXPECT_FALSE(hear_the_same(" We need to approve the budget.",
                             " We need to approve the budget. "
                             "Right."));
  // The twelve characters are equal and only the full stop is missing, so punctuation does not
  // count.
  EXPECT_TRUE(hear_the_same("我们需要在月底前批准预算。", "我们需要在月底前批准预算"));
}

TEST(BeginsWhereItEnded, WantsEnoughOfTheWordsAtTheSeamHeardAlike) {
  // The last five words of the first text are the first five of the second, which then goes on
  // with words of its own.
  EXPECT_TRUE(begins_where_it_ended(" We need to approve the budget before the end of the month.",
                                    " the end of the month. And so my fellow Americans"));
  // A single shared word, "mean", is too little to prove a seam.
  EXPECT_FALSE(begins_where_it_ended(" I don't know what you mean.", " mean it."));
  EXPECT_FALSE(begins_where_it_ended(" I don't know.", " Yes."));
  // Heard twice, a word at the seam may come out otherwise; a word or two must be the same.
  EXPECT_TRUE(begins_where_it_ended(" Then did he hear clearly with human voice bake in the midst",
                                    " voice pick in the midst of the kind, and apparently"));
  // "you mean" against "you meant" is an overlap of two words with one heard otherwise, which a
  // short overlap does not allow.
  EXPECT_FALSE(begins_where_it_ended(" I don't know what you meant.", " you mean it."));
  // A long word may be spelt otherwise; a short one that differs is another word.
  EXPECT_TRUE(begins_where_it_ended(" It must be in the neighbourhood.", " the neighborhood."));
  // One letter of five differs between "night" and "right", so the shared "the" does not help. In
  // "neighbourhood" it is one letter of thirteen, and the word passes.
  EXPECT_FALSE(begins_where_it_ended(" He went out into the night.", " the right."));
}

// The relation is not symmetric. The first text may lack the opening word of the second, as where
// it starts at "the eunuch", and may go on after the second has ended, as with "to me? Well." It
// may not put words of its own in front.
TEST(BeginsWithTheWordsOf, TakesTheFirstWordsHeardOtherwiseButNoneOfItsOwnBefore) {
  const std::string_view next =
      " Regined the eunuch, who then was the reciter, point him out to me.";
  EXPECT_TRUE(begins_with_the_words_of(" Rejoined the eunuch. Who then was the reciter?", next));
  EXPECT_TRUE(begins_with_the_words_of(
      " Rejoin the unit, who then was the reciter, point him out to me.", next));
  EXPECT_TRUE(begins_with_the_words_of(" the eunuch, who then was the reciter?", next));
  EXPECT_TRUE(begins_with_the_words_of(" What has happened to me? Well.", " What has happened?"));
  // A reply before them, however like their first word.
  EXPECT_FALSE(begins_with_the_words_of(" Yes. Then said the eunuch.", " Then said the eunuch."));
  // "No" has two of the three letters of "Now", so a loose comparison of first words would take
  // the reply for the start of the next text.
  EXPECT_FALSE(begins_with_the_words_of(" No. Now we are done.", " Now we are done."));
  EXPECT_FALSE(begins_with_the_words_of(" No.", " Now we are done."));
  EXPECT_FALSE(
      begins_with_the_words_of(" And on. What has happened to me?", " What has happened?"));
  EXPECT_FALSE(begins_with_the_words_of("...", " Then said the eunuch."));
}

TEST(LeavesOutTheFirstWordOf, TakesItLeftOutOnlyWhereThatHearsTheRestBest) {
  const struct {
    std::string_view heard;
    std::string_view text;
    bool leaves_it_out;
  } cases[] = {
      // Heard again, the first words lay at the end of the saying before.
      {" I knew you could not choose but like her but yet let me tell you you have",
       R"( contents." "I knew you could not choose but like her, but yet let me tell you, you have)",
       true},
      {" in the midst of the kind. And apparently all of them had turned their heads towards the",
       " voice speak in the midst of the kind, and apparently all of them had turned their heads "
       "towards",
       true},
      // Heard otherwise, joined with the next, or the last cut off: the first is there.
      {" I do, I hear seek.", R"( "What do I hear seek?")", false},
      {R"( "Wah, the best on it is that I have a squirena that is as good as a knight.")",
       R"( "Wah, the best on it is that I have a squire now, that is as good as a knight.")",
       false},
      {R"( Answered he, "The same that thou seekest, thou mischief maker, that is to say, happiness upon)",
       R"( Answered he. "The same that thou seekest, thou mischief maker, that is to say, happiness upon earth.")",
       false},
      {" 预算。", "我们需要在月底前批准预算。", true},
      {" Yes.", "", false},
  };
  for (const auto& [heard, text, leaves_it_out] : cases)
    EXPECT_EQ(leaves_out_the_first_word_of(heard, text), leaves_it_out) << heard << " / " << text;
}

TEST(LastWordsHeardAs, CountsTheWordsThatTheEndingHearsBest) {
  const struct {
    std::string_view whole;
    std::string_view ending;
    std::size_t count;
  } cases[] = {
      // Real endings heard alone after a pause, from segments of a first decoding.
      {R"( "Ardao, he who repeated poetry but now, and my lady heard him, "For do I hear seek.")",
       " For do I hear a seek?", 5},
      {" that human voice bake in the midst of the kind, and apparently all of them had turned",
       " and they freely hall of them had turned.", 7},
      {" His statement of having been a shopboy was the thing I liked best of all, but I am hugely",
       " But I am hugely--", 4},
      {" Rejoined the unit, who then was the reciter, point him out to me.",
       " point him out to me.", 5},
      {" 我们需要在月底前批准预算。", " 批准预算。", 4},
  };
  for (const auto& [whole, ending, count] : cases)
    EXPECT_EQ(last_words_heard_as(whole, ending), count) << ending << " of" << whole;
}

TEST(EdgesAlike, TakeTheFirstOrLastTwoWordsWhereNearlyTheSameLettersMayEndOtherwise) {
  // Heard alone before a pause, the start of a sentence whose last words came after it: its
  // other words heard a few letters longer make up for the ones it left out.
  const std::string_view segment =
      " \"The Zion they say in all our blood, and a grain of two perhaps is good, but his, he";
  const std::string_view before =
      " There's iron they say in all our blood and a grain of tube perhaps is good.";
  EXPECT_TRUE(hear_the_same(before, segment));
  // The same pair passes as a whole and fails at its end, "is good" against "his, he". So
  // hear_the_same cannot stand in for a check of the edges.
  EXPECT_FALSE(end_alike(before, segment));
  // A word split in two before them.
  EXPECT_TRUE(end_alike(" to watch this speaker.", " towards the speaker."));
  // A text of a single word is compared by that word alone.
  EXPECT_TRUE(end_alike(" Yes.", " Yes!"));
  // The extra "Yes." moves the last two words to "plan yes", against "the plan".
  EXPECT_FALSE(
      end_alike(" Does everyone agree with the plan? Yes.", " Does everyone agree with the plan?"));
  EXPECT_FALSE(end_alike("...", " Yes."));
  EXPECT_TRUE(begin_alike(" Then said the eunuch.", " Then, said he."));
  EXPECT_FALSE(begin_alike(" Yes. Then said the eunuch.", " Then said the eunuch."));
  EXPECT_FALSE(begin_alike(" No.", " Now we are done."));
}

/// The normalized words of the rest of a text, each followed by a space; empty where there is none.
std::string spelt(const std::optional<std::vector<NormalizedText>>& rest) {
  // A missing rest and a rest of no words both come out as an empty string, so a comparison with
  // "" does not tell them apart. Where the tests call value() instead, a missing rest throws and
  // fails the test.
  std::string words;
  for (const NormalizedText& word : rest.value_or(std::vector<NormalizedText>{}))
    words += to_utf8(word) + " ";
  return words;
}

TEST(WordsBeforeEnding, AreTheRestWhereATextEndsWithTheWordsOfAnother) {
  const std::string_view line = " Something warm and living quickeneth me, it must be near.";
  const auto rest = [&](std::string_view ending) {
    return spelt(words_before_ending(line, ending));
  };
  // The last four of ten words are taken away and six remain, in lower case and without
  // punctuation. The expected text needs its closing space, because spelt puts one after each
  // word.
  EXPECT_EQ(rest(" it must be near."), "something warm and living quickeneth me ");
  // The ending is found although "quickening" was heard for "quickeneth": seven words go and three
  // remain.
  EXPECT_EQ(rest(" living quickening me, it must be near"), "something warm and ");
  // All of its words are no ending; nor are other words, nor one that may be chance.
  EXPECT_EQ(rest(line), "");
  EXPECT_EQ(rest(" But he is, he is, he is."), "");
  // The word does end the line exactly, but one short word is too weak as evidence.
  EXPECT_EQ(rest(" near."), "");
  // Twelve characters less the four of the ending leave eight.
  EXPECT_EQ(words_before_ending("我们需要在月底前批准预算。", "批准预算").value().size(), 8);
}

TEST(WordsAfterBeginning, AreTheRestWhereATextBeginsWithTheWordsOfAnother) {
  // Real segments of a first decoding that began with the end of the sentence before.
  const std::string_view line =
      R"( heads towards this figure." "There's iron they say in all our blood)";
  const auto rest = [&](std::string_view beginning) {
    return spelt(words_after_beginning(line, beginning));
  };
  // "Toward" matches "towards", so four of the twelve words go. Normalizing also drops the
  // apostrophe, which is why "theres" is expected.
  EXPECT_EQ(rest(" Heads toward this figure."), "theres iron they say in all our blood ");
  EXPECT_EQ(rest(" heads towards"), "this figure theres iron they say in all our blood ");
  // All of its words are no beginning; nor are other words, nor one that may be chance.
  EXPECT_EQ(rest(line), "");
  EXPECT_EQ(rest(" But he is, he is, he is."), "");
  EXPECT_EQ(rest(" heads."), "");
  // A long word alone is no chance.
  EXPECT_EQ(words_after_beginning(R"( investigation. "Regined the unit, who then was the reciter?)",
                                  " Investigation.")
                .value()
                .size(),
            8);
  // Four characters are enough for a beginning, though each is only one word long: eight of twelve
  // remain.
  EXPECT_EQ(words_after_beginning("我们需要在月底前批准预算。", "我们需要").value().size(), 8);
}

// The mirror of last_words_heard_as, counting from the front of the whole. Unlike
// words_after_beginning, which refuses " heads.", it is asked only where the beginning is known to
// be heard there, down to a count of one for " investigation."
TEST(FirstWordsHeardAs, CountsTheWordsThatTheBeginningHearsBest) {
  const struct {
    std::string_view whole;
    std::string_view beginning;
    std::size_t count;
  } cases[] = {
      {R"( heads towards this figure." "There's iron they say in all our blood)",
       " Heads toward this figure.", 4},
      {R"( called unproduced. "For do I hear seek?" His statement of having been a shopboy)",
       " Called unproduced.", 2},
      {R"( investigation. "Regined the unit, who then was the reciter?)", " investigation.", 1},
      {" 我们需要在月底前批准预算。", " 我们需要", 4},
  };
  for (const auto& [whole, beginning, count] : cases)
    EXPECT_EQ(first_words_heard_as(whole, beginning), count) << beginning << " of" << whole;
}

// The three estimates must stay strictly ordered for the same text: briskest, usual, slowest. Only
// their order is checked, not the durations themselves, so the rates can be tuned without touching
// these lines.
TEST(SpeechOfAText, IsLongerSaidSlowlyAndACharacterOfHanIsASyllable) {
  const std::string_view line = " You don't mean that you thought me so silly?";
  EXPECT_LT(briskest_speech_of(line), usual_speech_of(line));
  EXPECT_LT(usual_speech_of(line), slowest_speech_of(line));
  // Twelve characters take about as long as a sentence of thirty letters.
  EXPECT_GT(usual_speech_of("我们需要在月底前批准预算。"), usual_speech_of(" Yes, I think so."));
  // A text without words takes exactly no time, with no fixed minimum added.
  EXPECT_EQ(usual_speech_of("..."), Duration{});
  // Words already split by words_of must give the same duration as the text they came from, so
  // either form can be passed.
  EXPECT_EQ(slowest_speech_of(words_of(line)), slowest_speech_of(line));
}

}  // namespace
}  // namespace dorsk::file_transcription
