/*
 * Checks where `append_spoken_text` puts a space when a new piece of speech is added to the text
 * so far. The first table holds pairs that need one space, the second pairs that must touch, and
 * the third pairs where white space or an empty side settles it. Each table goes through
 * `expect_joined`, which compares the whole result, so a missing space, a doubled one and a
 * changed character all fail. Many rows are counterparts of a row in another table, so a rule
 * changed for one of them should be tried against both.
 */
#include "dorsk/core/spoken_text.h"

#include "dorsk/testing/testing.h"

namespace dorsk {
namespace {

// One row: the text so far, the piece added to it, and the exact result. The views point at string
// literals, which outlive every test.
struct Joining {
  std::string_view text, piece, joined;
};

void expect_joined(std::span<const Joining> cases) {
  for (const auto& [text, piece, joined] : cases) {
    // `append_spoken_text` changes its first argument in place, so each row works on a string of
    // its own.
    std::string appended(text);
    append_spoken_text(appended, piece);
    // All rows share this one check, so the message has to name the row. The quotes around both
    // sides make white space at the seam visible, as in "Two " + "three".
    EXPECT_EQ(appended, joined) << '"' << text << "\" + \"" << piece << '"';
  }
}

TEST(SpokenText, PiecesAreSpacedBeforeWordsOpeningMarksAndSigns) {
  const Joining cases[] = {
      {"Hello", "world", "Hello world"},
      {"привет", "мир", "привет мир"},
      {"안녕", "세상", "안녕 세상"},
      {"in", "2024", "in 2024"},
      // Opening quotes and brackets.
      {"how I should enjoy that.\"", "\"Something is going to occur,\" he said.",
       "how I should enjoy that.\" \"Something is going to occur,\" he said."},
      {"he said.", "\"A book could be written", "he said. \"A book could be written"},
      {"she said", "'Come in.'", "she said 'Come in.'"},
      {"see", "'em", "see 'em"},
      {"the", "\u201990s", "the \u201990s"},
      {"said", "(WHO)", "said (WHO)"},
      {"see", "[1]", "see [1]"},
      {"il a dit", "«\u00A0oui\u00A0»", "il a dit «\u00A0oui\u00A0»"},
      {"she said", "\u201CYes.\u201D", "she said \u201CYes.\u201D"},
      {"er sagte", "\u201EJa.\u201C", "er sagte \u201EJa.\u201C"},
      {"han sa", "\u201DJa\u201D", "han sa \u201DJa\u201D"},
      {"hän sanoi", "\u201DKyllä\u201D", "hän sanoi \u201DKyllä\u201D"},
      {"han sagde", "»Ja«", "han sagde »Ja«"},
      {"он сказал", "«Да»", "он сказал «Да»"},
      {"enjoy that.\u201D", "\u201CSomething", "enjoy that.\u201D \u201CSomething"},
      {"Hola.", "¿Qué tal?", "Hola. ¿Qué tal?"},
      // A quotation left open in an earlier sentence turns no later mark around.
      {"He said \u201Cwe will see. Later on, han sa", "\u201DJa\u201D",
       "He said \u201Cwe will see. Later on, han sa \u201DJa\u201D"},
      {"He said \u201Cwe will see.\u201D Later on, han sa", "\u201DJa\u201D",
       "He said \u201Cwe will see.\u201D Later on, han sa \u201DJa\u201D"},
      {"Hon sa \u2019kanske. Sedan sa han", "\u2019Ja\u2019",
       "Hon sa \u2019kanske. Sedan sa han \u2019Ja\u2019"},
      {"Hun sagde »måske! Senere sagde han", "»Ja«", "Hun sagde »måske! Senere sagde han »Ja«"},
      {"Hola.", "¡Vamos!", "Hola. ¡Vamos!"},
      // Signs and dashes.
      {"costs", "$5.", "costs $5."},
      {"about", "€20", "about €20"},
      {"tag it", "#urgent", "tag it #urgent"},
      {"write to", "@anna", "write to @anna"},
      {"call", "+44 20", "call +44 20"},
      {"it fell to", "-5 degrees", "it fell to -5 degrees"},
      {"and then", "— nothing", "and then — nothing"},
      {"and then", "- nothing", "and then - nothing"},
      {"I thought...", "...that we could", "I thought... ...that we could"},
      // After a closing mark or quote, and a Latin word after text written without spaces.
      {"(WHO)", "said so", "(WHO) said so"},
      {"\u201CYes,\u201D", "she said", "\u201CYes,\u201D she said"},
      {"She said 'no'", "and left", "She said 'no' and left"},
      {"\"Yes\"", "she said", "\"Yes\" she said"},
      {"\u2018Don\u2019t go\u2019", "she said", "\u2018Don\u2019t go\u2019 she said"},
      {"\u201EJa.\u201C", "sagte er", "\u201EJa.\u201C sagte er"},
      {"\u201ESie sagte \u201Aja\u2018", "und ging.\u201C",
       "\u201ESie sagte \u201Aja\u2018 und ging.\u201C"},
      {"\u201DJa\u201D", "sa han", "\u201DJa\u201D sa han"},
      {"»Ja«", "sagde han", "»Ja« sagde han"},
      {"«\u00A0oui\u00A0»", "a-t-il dit", "«\u00A0oui\u00A0» a-t-il dit"},
      {"«Да»", "и ушёл", "«Да» и ушёл"},
      {"\u201EJa. Ich komme.\u201C", "sagte er", "\u201EJa. Ich komme.\u201C sagte er"},
      {"»Ja. Jeg kommer.«", "sagde han", "»Ja. Jeg kommer.« sagde han"},
      {"He said \u201Cwe will see. Later on, han sa \u201DJa\u201D", "och gick",
       "He said \u201Cwe will see. Later on, han sa \u201DJa\u201D och gick"},
      {"你好世界", "and so", "你好世界 and so"},
      {"the students'", "books", "the students' books"},
  };
  expect_joined(cases);
}

// Direction matters between scripts. `four` + `五` touch, whereas `你好世界` + `and so` in the test
// before take a space, and `你好。` + `Hello` touch again because the full-width stop stands between
// them. Korean is written with spaces, so its row is in the test before, while the Thai row is
// here.
TEST(SpokenText, NoSpaceBeforeClosingMarksAfterOpeningOnesOrBetweenUnspacedScripts) {
  const Joining cases[] = {
      // Closing punctuation.
      {"Hello", ", you", "Hello, you"},
      {"Wait", ".", "Wait."},
      {"Wait", "...", "Wait..."},
      {"Wait", "\u2026 what?", "Wait\u2026 what?"},
      {"first", "; then", "first; then"},
      {"Note", ": this", "Note: this"},
      {"Really", "?", "Really?"},
      {"Stop", "!", "Stop!"},
      {"50", "% of them", "50% of them"},
      {"(WHO", ") said", "(WHO) said"},
      {"[1", "]", "[1]"},
      {"{a", "}", "{a}"},
      {"« oui", "»", "« oui»"},
      {"\u201CYes", "\u201D she said", "\u201CYes\u201D she said"},
      {"\u2018Yes", "\u2019 she said", "\u2018Yes\u2019 she said"},
      {"\u201CDon\u2019t", "\u201D she said", "\u201CDon\u2019t\u201D she said"},
      {"\u201EJa", "\u201C sagte er", "\u201EJa\u201C sagte er"},
      {"\u201EEr fragte: \u201AGeht\u2019s?", "\u2018\u201C",
       "\u201EEr fragte: \u201AGeht\u2019s?\u2018\u201C"},
      {"\u201DJa", "\u201D sa han", "\u201DJa\u201D sa han"},
      {"»Ja", "« sagde han", "»Ja« sagde han"},
      {"«Да", "», ответил он", "«Да», ответил он"},
      // A quotation of several sentences closes within its segment, and one after it still does.
      {"»Ja. Jeg kommer«, sagde han, »i morgen", "«", "»Ja. Jeg kommer«, sagde han, »i morgen«"},
      {"\u201EJa. Ich komme\u201C, sagte er, \u201Emorgen", "\u201C sagte er",
       "\u201EJa. Ich komme\u201C, sagte er, \u201Emorgen\u201C sagte er"},
      {"他说：\u201C", "OK\u201D", "他说：\u201COK\u201D"},
      // Straight quotes that close, and apostrophes.
      {"\"Yes,", "\" he said", "\"Yes,\" he said"},
      {"\"Yes", "\".", "\"Yes\"."},
      {"\"Yes", "\"", "\"Yes\""},
      {"'Yes", "', he said", "'Yes', he said"},
      {"John", "'s car", "John's car"},
      {"JOHN", "'S CAR", "JOHN'S CAR"},
      {"John", "\u2019s car", "John\u2019s car"},
      {"we", "'ll see", "we'll see"},
      {"they", "'re here", "they're here"},
      {"I", "'m", "I'm"},
      // After an opening mark.
      {"said (", "WHO)", "said (WHO)"},
      {"said \"", "Yes\"", "said \"Yes\""},
      {"\"", "Yes\"", "\"Yes\""},
      {"said '", "no'", "said 'no'"},
      {"\u201C", "Yes", "\u201CYes"},
      {"¿", "Qué", "¿Qué"},
      {"er sagte \u201E", "Ja", "er sagte \u201EJa"},
      {"han sa \u201D", "Ja", "han sa \u201DJa"},
      {"han sagde »", "Ja", "han sagde »Ja"},
      // Scripts written without spaces, and their punctuation.
      {"你好", "世界", "你好世界"},
      {"four", "五", "four五"},
      {"こんにちは", "世界", "こんにちは世界"},
      {"Tokyo", "へ行く", "Tokyoへ行く"},
      {"สวัสดี", "ครับ", "สวัสดีครับ"},
      {"你好。", "Hello", "你好。Hello"},
      {"他说", "「你好」", "他说「你好」"},
      {"彼は", "「はい」と言った", "彼は「はい」と言った"},
      {"「はい", "」と言った", "「はい」と言った"},
      {"「はい」", "と言った", "「はい」と言った"},
      {"好", "，对", "好，对"},
      {"好", "！", "好！"},
      {"好。", "\u2026", "好。\u2026"},
  };
  expect_joined(cases);
}

// White space already at the seam replaces the space that would be added, and it keeps its kind:
// `Two\n` + `three` keeps the line break. With a space on both sides only one is left.
TEST(SpokenText, WhiteSpaceEitherSideIsTheSpaceAndEmptySidesAddNone) {
  // An empty text takes the piece as it is, so " Hello" keeps its leading space and an opening
  // quote gets none before it. An empty piece leaves the text without a trailing space.
  const Joining cases[] = {
      {"Two ", "three", "Two three"},
      {"three", " four", "three four"},
      {"Two ", " three", "Two three"},
      {"Two\n", "three", "Two\nthree"},
      {"said", " (WHO)", "said (WHO)"},
      {"", " Hello", " Hello"},
      {"", "\"Yes\"", "\"Yes\""},
      {"Hello", "", "Hello"},
      {"", "", ""},
  };
  expect_joined(cases);
}

}  // namespace
}  // namespace dorsk
