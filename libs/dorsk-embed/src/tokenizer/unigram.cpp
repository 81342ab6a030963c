/*
 * Cuts a word into vocabulary tokens by dynamic programming over byte offsets. A forward pass
 * records the best-scoring last token for the character boundaries of the word; tokenizing then
 * follows the recorded starts back from the word's end and appends the ids in reading order. The
 * loader numbers tokens by their place in the list, so that an id is also the index of its score.
 */
#include <algorithm>
#include <limits>

#include "dorsk/base/text.h"
#include "tokenizer/subword_model.h"

namespace dorsk::embed {
namespace {

/// Picks, of all ways to cut a word, the one whose tokens have the highest sum of scores.
class Unigram final : public SubwordModel {
 public:
  // The scores must not be empty, because the minimum of an empty range is undefined. The loader
  // sees to that by requiring an unknown id below their count.
  Unigram(Vocabulary vocabulary, std::vector<double> scores, std::uint32_t unknown)
      : vocabulary_(std::move(vocabulary)),
        scores_(std::move(scores)),
        unknown_(unknown),
        unknown_score_(std::ranges::min(scores_) - kUnknownPenalty) {}

  void tokenize(std::string_view word, TokenIds& ids) const override {
    const std::vector<Ending> best = best_endings(word);
    TokenIds backwards;
    for (std::size_t end = word.size(); end > 0; end = best[end].start) {
      // Neighbouring unknown characters share one id: a cut into unknown, unknown, 5 gives
      // unknown, 5.
      const bool still_unknown =
          best[end].id == unknown_ && !backwards.empty() && backwards.back() == unknown_;
      if (!still_unknown) backwards.push_back(best[end].id);
    }
    ids.insert(ids.end(), backwards.rbegin(), backwards.rend());
  }

 private:
  // If the lowest score in the vocabulary is -4, an unknown character scores -14.
  static constexpr double kUnknownPenalty = 10;

  /// The last token of the best cut of the word up to some byte.
  struct Ending {
    // None until a cut reaches this byte. Byte 0 keeps none and counts as a total of 0.
    std::optional<double> total;
    std::size_t start = 0;
    std::uint32_t id = 0;
  };

  std::vector<Ending> best_endings(std::string_view word) const {
    const auto after_char = [&](std::size_t at) { return at + decode_char(word.substr(at)).size; };
    std::vector<Ending> best(word.size() + 1);
    for (std::size_t start = 0; start < word.size(); start = after_char(start)) {
      const auto offer = [&](std::size_t end, std::uint32_t id, double score) {
        const double total = best[start].total.value_or(0) + score;
        // A missing total loses to any number, so the first offer is taken. On a tie the earlier
        // offer stays, which has the smaller start and thus the longer last token.
        if (total > best[end].total) best[end] = {total, start, id};
      };
      // The length is tested before the end moves on by a whole character, so the last candidate
      // can be longer than the longest token; it is then simply not found.
      for (std::size_t end = start; end < word.size() && end - start < vocabulary_.longest();) {
        const bool one_char = end == start;
        end = after_char(end);
        if (const auto id = vocabulary_.find(word.substr(start, end - start))) {
          offer(end, *id, scores_[*id]);
        } else if (one_char) {
          // Only a single character may be unknown. This keeps the next boundary reachable even
          // where no token fits.
          offer(end, unknown_, unknown_score_);
        }
      }
    }
    return best;
  }

  Vocabulary vocabulary_;
  std::vector<double> scores_;
  std::uint32_t unknown_;
  double unknown_score_;
};

}  // namespace

SubwordModelResult load_unigram(Options& options) {
  options.expect("byte_fallback", false);
  Vocabulary vocabulary;
  std::vector<double> scores;
  for (const Json& entry : options["vocab"].items()) {
    const auto token = entry[0].as_string();
    const auto score = entry[1].as_f64();
    if (!token || !score) return fail("model: vocab: expected a token and its score");
    vocabulary.add(*token, static_cast<std::uint32_t>(scores.size()));
    scores.push_back(*score);
  }
  const auto unknown = options.get<std::uint32_t>("unk_id");
  // Ids count from 0, so one equal to the size is already out of range. An empty vocabulary fails
  // here whatever the id.
  if (unknown >= scores.size()) return fail("model: the unknown token is not in the vocabulary");
  return std::make_unique<Unigram>(std::move(vocabulary), std::move(scores), unknown);
}

}  // namespace dorsk::embed
