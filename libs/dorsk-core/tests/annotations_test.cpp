#include "dorsk/core/annotations.h"

#include "dorsk/testing/testing.h"

namespace dorsk {
namespace {

TEST(Annotations, OnlySpokenTextRemains) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"[BLANK_AUDIO]", ""},
      {" (wind blowing)", ""},
      {"♪ ♪", ""},
      {"🎵 la la 🎶", "la la"},
      {"[Music] Hello there.", "Hello there."},
      {"Hello (laughs) there.", "Hello there."},
      {"We begin. (applause", "We begin."},
      {"Привет, мир.", "Привет, мир."},
      {"no annotation at all", "no annotation at all"},
  };
  for (const auto& [text, spoken] : cases) EXPECT_EQ(without_annotations(text), spoken) << text;
}

TEST(Annotations, WordsInsideAnAnnotationAreDroppedWithIt) {
  using Words = std::vector<WordTiming>;
  const Words words{{" Hello", 0s, 1s},    {" (", 1s, 2s},      {"wind", 2s, 3s},
                    {" blowing)", 3s, 4s}, {" there.", 4s, 5s}, {" ♪", 5s, 6s},
                    {" [Music]", 6s, 7s},  {" Bye(", 7s, 8s},   {"cough)", 8s, 9s}};
  EXPECT_EQ(without_annotated_words(words),
            (Words{{" Hello", 0s, 1s}, {" there.", 4s, 5s}, {" Bye", 7s, 8s}}));
}

}  // namespace
}  // namespace dorsk
