#include "file_transcription/spoken_words.h"

#include <algorithm>

#include "dorsk/base/text.h"
#include "dorsk/core/words.h"

namespace dorsk::file_transcription {
namespace {

/// The most that a letter of a text can take, at the pace of slow speech (about half that of
/// reading aloud), and the most that pauses and a breath add. A Han, kana or Hangul character is
/// a syllable of its own, and said slowly takes twice a letter's time.
constexpr Duration kSlowestLetter = 150ms;
constexpr Duration kSlowestSyllable = 300ms;
constexpr Duration kLongestPauses = 1s;

/// How near a text heard a second time is to the first: an edit distance of at most 30 % of its
/// letters.
constexpr float kHeardNear = 0.7F;
/// Fewer of a text's letters than this found in another, and it says other words.
constexpr float kHeardOtherwise = 0.5F;
/// Fewer words than this must be found as they stand: a few letters are nearly found anywhere.
constexpr std::size_t kFewWords = 3;

NormalizedText joined(std::span<const NormalizedText> words) {
  NormalizedText text;
  for (const NormalizedText& word : words) text += word;
  return text;
}

bool holds_in_order(std::span<const NormalizedText> whole, std::span<const NormalizedText> part) {
  return !std::ranges::search(whole, part).empty();
}

}  // namespace

Duration slowest_speech_of(std::string_view text) {
  Duration slowest = kLongestPauses;
  for (const char32_t c : normalize_text(text))
    slowest += is_cjk(c) ? kSlowestSyllable : kSlowestLetter;
  return slowest;
}

Duration slowest_speech_of(std::span<const NormalizedText> words) {
  return slowest_speech_of(to_utf8(joined(words)));
}

Duration usual_speech_of(std::string_view text) {
  return (slowest_speech_of(text) - kLongestPauses) / 2;
}

Duration briskest_speech_of(std::string_view text) { return usual_speech_of(text) * 3 / 5; }

std::vector<NormalizedText> words_of(std::string_view text) {
  std::vector<NormalizedText> words;
  for (const std::string_view piece : split_white_space(text)) {
    NormalizedText word;
    for (const char32_t c : normalize_text(piece)) {
      if (!is_cjk(c)) {
        word += c;
        continue;
      }
      if (!word.empty()) words.push_back(std::exchange(word, {}));
      words.push_back(NormalizedText(1, c));
    }
    if (!word.empty()) words.push_back(std::move(word));
  }
  return words;
}

bool says_the_words_of(std::string_view whole, std::string_view part) {
  const std::vector<NormalizedText> wanted = words_of(part);
  const std::vector<NormalizedText> said = words_of(whole);
  if (wanted.empty()) return true;
  if (wanted.size() < kFewWords) return holds_in_order(said, wanted);
  return text_containment(joined(wanted), joined(said)) >= kHeardNear;
}

bool says_other_words_than(std::string_view whole, std::string_view part) {
  const std::vector<NormalizedText> wanted = words_of(part);
  const std::vector<NormalizedText> said = words_of(whole);
  if (wanted.empty()) return false;
  if (wanted.size() < kFewWords) return !holds_in_order(said, wanted);
  return text_containment(joined(wanted), joined(said)) < kHeardOtherwise;
}

bool hear_the_same(std::string_view one, std::string_view other) {
  constexpr std::size_t kFewLetters = 4;
  const NormalizedText first = normalize_text(one);
  const NormalizedText second = normalize_text(other);
  const auto longer = std::max(first.size(), second.size());
  return longer <= std::min(first.size(), second.size()) + kFewLetters &&
         text_similarity(first, second) >= kHeardNear;
}

std::optional<std::vector<NormalizedText>> words_before_ending(std::string_view whole,
                                                               std::string_view ending) {
  constexpr std::size_t kFewestEnding = 2;
  const std::vector<NormalizedText> said = words_of(whole);
  const std::vector<NormalizedText> last = words_of(ending);
  if (last.size() < kFewestEnding || last.size() >= said.size()) return std::nullopt;
  const auto ends_so = [&](std::size_t count) {
    const std::span<const NormalizedText> its_last = std::span(said).last(count);
    if (last.size() < kFewWords) return std::ranges::equal(its_last, last);
    return text_similarity(joined(its_last), joined(last)) >= kHeardNear;
  };
  // The ending may have been heard with a word more or less at the cut.
  for (const std::size_t count : {last.size(), last.size() - 1, last.size() + 1}) {
    if (count > 0 && count < said.size() && ends_so(count))
      return std::vector(said.begin(), said.end() - static_cast<std::ptrdiff_t>(count));
  }
  return std::nullopt;
}

bool begin_alike(std::string_view one, std::string_view other) {
  const std::vector<NormalizedText> first = words_of(one);
  const std::vector<NormalizedText> second = words_of(other);
  const std::size_t count = std::min({kFewWords, first.size(), second.size()});
  return count > 0 && text_similarity(joined(std::span(first).first(count)),
                                      joined(std::span(second).first(count))) >= kHeardNear;
}

bool begins_where_it_ended(std::string_view earlier, std::string_view later) {
  constexpr std::size_t kFewestLetters = 8;
  const std::vector<NormalizedText> ended = words_of(earlier);
  const std::vector<NormalizedText> begins = words_of(later);
  for (std::size_t count = std::min(ended.size(), begins.size()); count > 0; --count) {
    const std::span<const NormalizedText> last = std::span(ended).last(count);
    const std::span<const NormalizedText> first = std::span(begins).first(count);
    const bool alike = count < kFewWords
                           ? std::ranges::equal(last, first)
                           : text_similarity(joined(last), joined(first)) >= kHeardNear;
    if (alike) return joined(last).size() >= kFewestLetters;
  }
  return false;
}

}  // namespace dorsk::file_transcription
