/*
 * Checks how `merge_tokens_into_words` joins timed tokens into words, with times that show which
 * tokens each word was made from.
 */
#include "dorsk/core/words.h"

#include "dorsk/testing/testing.h"

namespace dorsk {
namespace {

/// Token i lasts from second i to second i + 1.
std::vector<WordTiming> words_of(const std::vector<std::string>& texts) {
  std::vector<WordTiming> tokens;
  for (const auto& text : texts)
    tokens.push_back({text, tokens.size() * 1s, (tokens.size() + 1) * 1s});
  return merge_tokens_into_words(tokens);
}

using Words = std::vector<WordTiming>;

TEST(Words, PiecesJoinUntilTheNextSpace) {
  // The marker at second 0 gives no word, so " Hello," starts at 1s. The empty token and the comma
  // belong to it and carry its end to 5s.
  EXPECT_EQ(words_of({"[_BEG_]", " Hel", "lo", "", ",", " world"}),
            (Words{{" Hello,", 1s, 5s}, {" world", 5s, 6s}}));
}

TEST(Words, CharactersSplitAcrossTokensAreWholeAgain) {
  // The first two tokens hold the three bytes of one character, so they share a word from 0s to
  // 2s. The last token never gets its second byte and ends as U+FFFD.
  EXPECT_EQ(
      words_of({"\xE4\xB8", "\xAD", "文", "ok", " \xD0", "\xB4а", " \xD0"}),
      (Words{
          {"中", 0s, 2s}, {"文", 2s, 3s}, {"ok", 3s, 4s}, {" да", 4s, 6s}, {" \uFFFD", 6s, 7s}}));
}

}  // namespace
}  // namespace dorsk
