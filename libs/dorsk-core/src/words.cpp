/*
 * Builds words out of a recogniser's timed tokens, and text out of words. Characters split between
 * tokens are made whole first, because the word rules look at whole characters.
 */
#include "dorsk/core/words.h"

#include "dorsk/base/text.h"

namespace dorsk {
namespace {

void extend(WordTiming& word, const WordTiming& token) {
  word.text += token.text;
  word.end = token.end;
}

std::vector<WordTiming> join_split_characters(std::span<const WordTiming> tokens) {
  std::vector<WordTiming> whole;
  for (const WordTiming& token : tokens) {
    // Bracketed tokens are skipped before joining, so they cannot land inside a split character.
    if (token.text.empty() || token.text.starts_with('[')) continue;
    if (!whole.empty() && ends_inside_char(whole.back().text)) {
      extend(whole.back(), token);
    } else {
      whole.push_back(token);
    }
  }
  // Only now, since repairing each token by itself would spoil the halves of a split character.
  for (WordTiming& token : whole) token.text = to_valid_utf8(token.text);
  return whole;
}

// White space starts a new word, and a CJK character on either side of the join does too, so such
// text keeps its tokens as separate words.
bool continues(const WordTiming& word, const WordTiming& token) {
  const char32_t first = decode_char(token.text).value;
  return !is_white_space(first) && !is_cjk(first) && !is_cjk(last_char(word.text).value_or(0));
}

}  // namespace

bool is_cjk(char32_t c) {
  return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF);
}

std::vector<WordTiming> merge_tokens_into_words(std::span<const WordTiming> tokens) {
  std::vector<WordTiming> words;
  for (WordTiming& token : join_split_characters(tokens)) {
    if (!words.empty() && continues(words.back(), token)) {
      extend(words.back(), token);
    } else {
      words.push_back(std::move(token));
    }
  }
  return words;
}

std::string text_of_words(std::span<const WordTiming> words) {
  std::string text;
  for (const WordTiming& word : words) text += word.text;
  return std::string(trim(text));
}

}  // namespace dorsk
