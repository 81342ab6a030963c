/*
 * Turns what the toolkit heard into a transcript of at most one segment, giving each token a span
 * and merging the tokens into words. mark_word_starts is a separate step for tokens in the "@@"
 * form and has to run first.
 */
#include "recognition.h"

#include "dorsk/base/text.h"
#include "dorsk/core/words.h"

namespace dorsk::sherpa {
namespace {

/// Sentence-piece and byte-level vocabularies each mark the start of a word with a character.
std::string with_plain_space(const std::string& token) {
  for (const std::string_view mark : {"\u2581", "\u0120"}) {
    if (token.starts_with(mark)) return ' ' + token.substr(mark.size());
  }
  return token;
}

std::vector<WordTiming> timed_words(const Recognition& heard, Duration duration) {
  const std::size_t count = heard.tokens.size();
  if (heard.timestamps.size() != count) return {};
  std::vector<WordTiming> tokens;
  tokens.reserve(count);
  // A token lasts until the next one starts, and the last until the end: starts of 0 s and 0.4 s
  // in 1 s of audio give 0 to 0.4 and 0.4 to 1.
  for (std::size_t i = 0; i < count; ++i) {
    tokens.push_back({with_plain_space(heard.tokens[i]), duration_from_seconds(heard.timestamps[i]),
                      i + 1 < count ? duration_from_seconds(heard.timestamps[i + 1]) : duration});
  }
  return merge_tokens_into_words(tokens);
}

}  // namespace

Transcript segment_from_tokens(const Recognition& heard, Duration duration) {
  const std::string_view text = trim(heard.text);
  if (text.empty()) return {};
  return {{.text = std::string(text), .words = timed_words(heard, duration), .end = duration}};
}

void mark_word_starts(std::vector<std::string>& tokens) {
  constexpr std::string_view kContinued = "@@";
  bool starts_word = true;
  for (std::string& token : tokens) {
    // Chinese and similar characters get no space, as they are not written with spaces between
    // words.
    if (starts_word && !is_cjk(first_char(token).value_or(0))) token.insert(0, " ");
    starts_word = !token.ends_with(kContinued);
    if (!starts_word) token.resize(token.size() - kContinued.size());
  }
}

}  // namespace dorsk::sherpa
