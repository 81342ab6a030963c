/*
 * Pins down which bracketed or musical notes are removed from recognised text and which brackets
 * count as speech. One table covers plain text, and a second test covers timed words, where a note
 * may be spread over several of them.
 */
#include "dorsk/core/annotations.h"

#include "dorsk/testing/testing.h"

namespace dorsk {
namespace {

// The same brackets can go either way: " (WHO)" alone is a note and leaves nothing, but after "The
// World Health Organization" it stays.
TEST(Annotations, NotesOfSoundsGoAndSpokenBracketsStay) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      // Notes, alone or among speech.
      {"[BLANK_AUDIO]", ""},
      {" (wind blowing)", ""},
      {"[ Silence ]", ""},
      {"♪ ♪", ""},
      {" (WHO)", ""},
      {"[Music] (APPLAUSE) ♪", ""},
      {"🎵 la la 🎶", "la la"},
      {"[Music] Hello there.", "Hello there."},
      {"Hello (laughs) there.", "Hello there."},
      {"Thank you. (applause) [MUSIC PLAYING]", "Thank you."},
      {"Да. (смеётся) Нет.", "Да. Нет."},
      {"Thank you (laughs).", "Thank you."},
      {"So [Music], anyway", "So, anyway"},
      {"He said(laughs) no.", "He said no."},
      {"你好[音乐]世界", "你好世界"},
      // Speech that has brackets.
      {"The World Health Organization (WHO) said so.",
       "The World Health Organization (WHO) said so."},
      {"Plot f(x) against x.", "Plot f(x) against x."},
      {"(1) plan, (2) build", "(1) plan, (2) build"},
      {"a cost of [$5] each", "a cost of [$5] each"},
      {"Between (a) and (b).", "Between (a) and (b)."},
      // An opener without its closer.
      {"I'm sad :( but we go on", "I'm sad :( but we go on"},
      {"We begin. (applause", "We begin. (applause"},
      {"I'm sad :( (sighs) but fine :)", "I'm sad :( but fine :)"},
      {"Привет, мир.", "Привет, мир."},
      {"no annotation at all", "no annotation at all"},
  };
  for (const auto& [text, spoken] : cases) EXPECT_EQ(without_annotations(text), spoken) << text;
}

TEST(Annotations, WordsInsideANoteAreDroppedWithIt) {
  using Words = std::vector<WordTiming>;
  // The first note spans three words, from " (" to " blowing)", and another opens at the end of "
  // Bye(".
  const Words words{{" Hello", 0s, 1s},    {" (", 1s, 2s},      {"wind", 2s, 3s},
                    {" blowing)", 3s, 4s}, {" there.", 4s, 5s}, {" ♪", 5s, 6s},
                    {" [Music]", 6s, 7s},  {" Bye(", 7s, 8s},   {"cough)", 8s, 9s},
                    {" f(x)", 9s, 10s},    {" (WHO)", 10s, 11s}};
  // " Bye" loses its bracket but keeps its times, 7s to 8s, and the remaining words are not moved
  // to fill the gaps.
  EXPECT_EQ(without_annotated_words(words), (Words{{" Hello", 0s, 1s},
                                                   {" there.", 4s, 5s},
                                                   {" Bye", 7s, 8s},
                                                   {" f(x)", 9s, 10s},
                                                   {" (WHO)", 10s, 11s}}));
  // Capitals in round brackets with no speech around them are a note, even when split inside the
  // word.
  const Words notes{{" (", 0s, 1s}, {"APPL", 1s, 2s}, {"AUSE)", 2s, 3s}};
  EXPECT_THAT(without_annotated_words(notes), ::testing::IsEmpty());
  // An opener that is never closed must not swallow the words after it.
  const Words open{{" sad", 0s, 1s}, {" :(", 1s, 2s}, {" but", 2s, 3s}};
  EXPECT_EQ(without_annotated_words(open), open);
}

}  // namespace
}  // namespace dorsk
