#include "file_transcription/spoken_words.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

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

/// Whether two words are one, perhaps spelt otherwise ("neighbourhood", "neighborhood"): a letter
/// more, less or other in a word long enough that this makes no other word of a few letters.
bool spelt_alike(const NormalizedText& one, const NormalizedText& other) {
  constexpr std::size_t kFewestLettersToSpellOtherwise = 6;
  if (one == other) return true;
  if (std::min(one.size(), other.size()) < kFewestLettersToSpellOtherwise) return false;
  const auto longer = static_cast<float>(std::max(one.size(), other.size()));
  return std::lround((1 - text_similarity(one, other)) * longer) <= 1;
}

bool holds_in_order(std::span<const NormalizedText> whole, std::span<const NormalizedText> part) {
  return !std::ranges::search(whole, part, spelt_alike).empty();
}

/// Whether `said` says the `wanted` words: a word or two as they stand, in their order; more heard
/// a little otherwise.
bool says_words(std::span<const NormalizedText> said, std::span<const NormalizedText> wanted) {
  if (wanted.empty()) return true;
  if (wanted.size() < kFewWords) return holds_in_order(said, wanted);
  return text_containment(joined(wanted), joined(said)) >= kHeardNear;
}

std::span<const NormalizedText> first_words(std::span<const NormalizedText> words,
                                            std::size_t count) {
  return words.first(count);
}

std::span<const NormalizedText> last_words(std::span<const NormalizedText> words,
                                           std::size_t count) {
  return words.last(count);
}

/// Whether the words that `edge` takes from `whole`, as many as `part` has and a few more, say
/// all the words of `part`.
template <typename Edge>
bool holds_at_its_edge(std::string_view whole, std::string_view part, Edge edge) {
  const std::vector<NormalizedText> wanted = words_of(part);
  const std::vector<NormalizedText> said = words_of(whole);
  if (wanted.empty()) return false;
  return says_words(edge(said, std::min(said.size(), wanted.size() + kFewWords)), wanted);
}

/// Whether the words that `edge` takes from each text, two or as many as the shorter has, are the
/// same, heard a little otherwise.
template <typename Edge>
bool edge_words_alike(std::string_view one, std::string_view other, Edge edge) {
  constexpr std::size_t kEdgeWords = 2;
  const std::vector<NormalizedText> first = words_of(one);
  const std::vector<NormalizedText> second = words_of(other);
  const std::size_t count = std::min({kEdgeWords, first.size(), second.size()});
  return count > 0 &&
         text_similarity(joined(edge(first, count)), joined(edge(second, count))) >= kHeardNear;
}

/// What it takes to find the words of `part` in each beginning of `whole`, the shortest first: a
/// word left out, or one of `whole`'s own among them, costs one, and one heard otherwise as much
/// as its letters differ.
std::vector<double> costs_of_finding(std::span<const NormalizedText> part,
                                     std::span<const NormalizedText> whole) {
  // Row by row over the words of `part`: what it takes to find those so far in each beginning of
  // `whole`.
  std::vector<double> row(whole.size() + 1);
  for (std::size_t j = 0; j < row.size(); ++j) row[j] = static_cast<double>(j);
  for (const NormalizedText& word : part) {
    std::vector<double> next(row.size());
    next[0] = row[0] + 1;
    for (std::size_t j = 1; j < row.size(); ++j) {
      const double otherwise = 1 - text_similarity(word, whole[j - 1]);
      next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + otherwise});
    }
    row = std::move(next);
  }
  return row;
}

/// What it takes to find the words of `part` at the start of `whole`; what `whole` says after them
/// costs nothing.
double cost_of_finding(std::span<const NormalizedText> part,
                       std::span<const NormalizedText> whole) {
  return std::ranges::min(costs_of_finding(part, whole));
}

/// What it takes to hear the words of `part` as all of `whole`.
double cost_of_hearing(std::span<const NormalizedText> part,
                       std::span<const NormalizedText> whole) {
  return costs_of_finding(part, whole).back();
}

/// `words` from the last to the first, each spelt from its last letter: a text's beginning read as
/// the ending of another, letter by letter as far apart as before.
std::vector<NormalizedText> backwards(std::vector<NormalizedText> words) {
  std::ranges::reverse(words);
  for (NormalizedText& word : words) std::ranges::reverse(word);
  return words;
}

/// The words of `said` before its last ones, where those are the words `last` heard a little
/// otherwise, `fewest` at least and not all of them.
std::optional<std::vector<NormalizedText>> before_ending(const std::vector<NormalizedText>& said,
                                                         const std::vector<NormalizedText>& last,
                                                         std::size_t fewest = 2) {
  if (last.size() < fewest || last.size() >= said.size()) return std::nullopt;
  const auto ends_so = [&](std::size_t count) {
    const std::span<const NormalizedText> its_last = std::span(said).last(count);
    if (last.size() < kFewWords) return std::ranges::equal(its_last, last, spelt_alike);
    return text_similarity(joined(its_last), joined(last)) >= kHeardNear;
  };
  // The ending may have been heard with a word more or less at the cut.
  for (const std::size_t count : {last.size(), last.size() - 1, last.size() + 1}) {
    if (count > 0 && count < said.size() && ends_so(count))
      return std::vector(said.begin(), said.end() - static_cast<std::ptrdiff_t>(count));
  }
  return std::nullopt;
}

/// How many of the last words of `said` `heard` says, taken word by word: the fewest of those it
/// hears best.
std::size_t ending_heard_as(const std::vector<NormalizedText>& said,
                            const std::vector<NormalizedText>& heard) {
  std::size_t best = 0;
  double least = std::numeric_limits<double>::infinity();
  for (std::size_t count = 1; count <= said.size(); ++count) {
    const double cost = cost_of_hearing(std::span(said).last(count), heard);
    if (cost < least) std::tie(best, least) = std::tuple(count, cost);
  }
  return best;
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

Duration briskest_speech_of(std::span<const NormalizedText> words) {
  return briskest_speech_of(to_utf8(joined(words)));
}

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
  return says_words(words_of(whole), words_of(part));
}

bool holds_among_its_last_words(std::string_view whole, std::string_view part) {
  return holds_at_its_edge(whole, part, last_words);
}

bool holds_among_its_first_words(std::string_view whole, std::string_view part) {
  return holds_at_its_edge(whole, part, first_words);
}

bool says_any_of_its_first_words(std::string_view text, std::string_view heard) {
  const std::vector<NormalizedText> first = words_of(text);
  const std::span<const NormalizedText> its_first =
      first_words(first, std::min(first.size(), kFewWords));
  return std::ranges::any_of(words_of(heard), [&](const NormalizedText& word) {
    return std::ranges::any_of(its_first,
                               [&](const NormalizedText& own) { return spelt_alike(word, own); });
  });
}

bool says_some_of_the_words_of(std::string_view heard, std::string_view text) {
  constexpr std::size_t kSome = 2;
  const std::size_t words = words_of(heard).size();
  return words > 0 && words >= std::min(kSome, words_of(text).size()) &&
         says_the_words_of(text, heard);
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

bool about_as_long(std::string_view one, std::string_view other) {
  const std::size_t first = normalize_text(one).size();
  const std::size_t second = normalize_text(other).size();
  return static_cast<float>(std::min(first, second)) >=
         kHeardNear * static_cast<float>(std::max(first, second));
}

std::optional<std::vector<NormalizedText>> words_before_ending(std::string_view whole,
                                                               std::string_view ending) {
  return before_ending(words_of(whole), words_of(ending));
}

std::optional<std::vector<NormalizedText>> words_after_beginning(std::string_view whole,
                                                                 std::string_view beginning) {
  // A saying's last word may be all that a segment begins with, and a long one is no chance.
  constexpr std::size_t kLettersOfAWordAlone = 6;
  const std::vector<NormalizedText> first = words_of(beginning);
  const bool one_long_word = first.size() == 1 && first.front().size() >= kLettersOfAWordAlone;
  auto after = before_ending(backwards(words_of(whole)), backwards(first), one_long_word ? 1 : 2);
  if (after) after = backwards(std::move(*after));
  return after;
}

bool begins_with_the_words_of(std::string_view whole, std::string_view part) {
  constexpr std::size_t kFirstWords = 2 * kFewWords;
  const std::vector<NormalizedText> said = words_of(whole);
  std::vector<NormalizedText> first = words_of(part);
  if (said.empty() || first.empty()) return false;
  first.resize(std::min(first.size(), kFirstWords));
  const double from_its_start = cost_of_finding(first, said);
  for (std::size_t skipped = 1; skipped < said.size(); ++skipped) {
    if (cost_of_finding(first, std::span(said).subspan(skipped)) < from_its_start) return false;
  }
  return from_its_start <= (1 - kHeardNear) * static_cast<double>(first.size());
}

bool leaves_out_the_first_word_of(std::string_view heard, std::string_view text) {
  // Costs differ by whole words or by how far letters differ; less than this is the same.
  constexpr double kSameCost = 1e-6;
  const std::vector<NormalizedText> said = words_of(heard);
  const std::vector<NormalizedText> wanted = words_of(text);
  if (wanted.empty()) return false;
  return cost_of_hearing(std::span(wanted).subspan(1), said) + 1 <=
         cost_of_hearing(wanted, said) + kSameCost;
}

std::size_t last_words_heard_as(std::string_view whole, std::string_view ending) {
  return ending_heard_as(words_of(whole), words_of(ending));
}

std::size_t first_words_heard_as(std::string_view whole, std::string_view beginning) {
  return ending_heard_as(backwards(words_of(whole)), backwards(words_of(beginning)));
}

bool begin_alike(std::string_view one, std::string_view other) {
  return edge_words_alike(one, other, first_words);
}

bool end_alike(std::string_view one, std::string_view other) {
  return edge_words_alike(one, other, last_words);
}

bool begins_where_it_ended(std::string_view earlier, std::string_view later) {
  constexpr std::size_t kFewestLetters = 8;
  const std::vector<NormalizedText> ended = words_of(earlier);
  const std::vector<NormalizedText> begins = words_of(later);
  for (std::size_t count = std::min(ended.size(), begins.size()); count > 0; --count) {
    const std::span<const NormalizedText> last = std::span(ended).last(count);
    const std::span<const NormalizedText> first = std::span(begins).first(count);
    const bool alike = count < kFewWords
                           ? std::ranges::equal(last, first, spelt_alike)
                           : text_similarity(joined(last), joined(first)) >= kHeardNear;
    if (alike) return joined(last).size() >= kFewestLetters;
  }
  return false;
}

}  // namespace dorsk::file_transcription
