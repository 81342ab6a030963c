/*
 * Cuts a word into vocabulary tokens by byte-pair merging. Loading turns the list of merges into a
 * map from a pair of token ids to a rank and the id of the merged token, so the vocabulary has to
 * be loaded first. Tokenizing looks up the ids of the word's characters and hands them to a
 * working object, which joins neighbours by rank until no pair has a merge. That object lives for
 * one word, while the vocabulary and merges are only read.
 */
#include <queue>

#include "dorsk/base/text.h"
#include "tokenizer/subword_model.h"

namespace dorsk::embed {
namespace {

// The rank is the merge's position in the list, and a lower one is applied earlier. No two merges
// share a rank, which merge_into() relies on to recognise a pair.
struct Merge {
  std::size_t rank;
  std::uint32_t merged;
};

using Merges = std::unordered_map<std::uint64_t, Merge>;

// Both ids keep their full 32 bits, so different pairs never share a key and order counts: (1, 2)
// gives 0x100000002 and (2, 1) gives 0x200000001.
std::uint64_t pair_key(std::uint32_t left, std::uint32_t right) {
  return std::uint64_t{left} << 32 | right;
}

/// A word's tokens while neighbours are merged: the lowest rank first and, of equals, the leftmost.
/// Chinese has words as long as sentences, hence a queue and not a search for each merge.
class MergingWord {
 public:
  MergingWord(const std::vector<std::uint32_t>& characters, const Merges& merges)
      : merges_(merges) {
    for (std::size_t i = 0; i < characters.size(); ++i) {
      // For the first token i - 1 wraps round to the largest std::size_t, and for the last i + 1
      // is the size, so both ends point beyond the word.
      tokens_.push_back({characters[i], i - 1, i + 1});
    }
    // This needs a second loop, as merge_at() finds no right neighbour until that token is stored.
    for (std::size_t i = 0; i < tokens_.size(); ++i) consider(i);
  }

  // Runs the queue dry, then walks the links. With tokens a b c, where (b, c) has rank 0 and (a,
  // b) rank 1, b and c are joined first; the entry for (a, b) then finds a next to bc and is
  // dropped unless that pair has rank 1 too, which it cannot.
  void merge_into(TokenIds& ids) {
    while (!queue_.empty()) {
      const auto [rank, left] = queue_.top();
      queue_.pop();
      // Either token may have changed since the pair was queued.
      const Merge* merge = merge_at(left);
      // Outdated entries stay in the queue and are discarded here. Nothing is lost, since apply()
      // queues the new pairs when it changes a token.
      if (merge && merge->rank == rank) apply(*merge, left);
    }
    // The walk can start at index 0 because a merge keeps the left token's place, so the first
    // token is never absorbed.
    for (std::size_t i = 0; i < tokens_.size(); i = tokens_[i].next) ids.push_back(tokens_[i].id);
  }

 private:
  /// An index beyond the word means none.
  struct Token {
    std::uint32_t id;
    std::size_t previous;
    std::size_t next;
  };
  using Candidate = std::pair<std::size_t, std::size_t>;  // A rank, and the left token's index.

  // Gives null for an absorbed token too, because apply() sets its `next` beyond the word.
  const Merge* merge_at(std::size_t left) const {
    if (left >= tokens_.size() || tokens_[left].next >= tokens_.size()) return nullptr;
    const auto found = merges_.find(pair_key(tokens_[left].id, tokens_[tokens_[left].next].id));
    return found == merges_.end() ? nullptr : &found->second;
  }

  void consider(std::size_t left) {
    if (const Merge* merge = merge_at(left)) queue_.emplace(merge->rank, left);
  }

  void apply(const Merge& merge, std::size_t left) {
    Token& token = tokens_[left];
    token.id = merge.merged;
    // Takes over the right neighbour's link and marks that neighbour as absorbed in one step. Of
    // four tokens, merging 1 with 2 leaves token 1 pointing to 3, and token 2 to 4, which means
    // none.
    token.next = std::exchange(tokens_[token.next].next, tokens_.size());
    if (token.next < tokens_.size()) tokens_[token.next].previous = left;
    // The new id forms new pairs on both sides. At the start of the word `previous` is beyond the
    // word, and merge_at() turns it down.
    consider(token.previous);
    consider(left);
  }

  const Merges& merges_;
  std::vector<Token> tokens_;
  std::priority_queue<Candidate, std::vector<Candidate>, std::greater<>> queue_;
};

class BytePairEncoding final : public SubwordModel {
 public:
  BytePairEncoding(Vocabulary vocabulary, Merges merges, bool whole_words_first)
      : vocabulary_(std::move(vocabulary)),
        merges_(std::move(merges)),
        whole_words_first_(whole_words_first) {}

  void tokenize(std::string_view word, TokenIds& ids) const override {
    // A word that is itself a token skips the merges, even if they would have cut it differently.
    if (const auto whole = whole_words_first_ ? vocabulary_.find(word) : std::nullopt) {
      return ids.push_back(*whole);
    }
    std::vector<std::uint32_t> characters;
    while (!word.empty()) {
      if (const auto id = vocabulary_.find(take_char(word))) characters.push_back(*id);
    }
    MergingWord(characters, merges_).merge_into(ids);
  }

 private:
  Vocabulary vocabulary_;
  Merges merges_;
  bool whole_words_first_;
};

/// A merge is written as "left right" or as a list of the two.
std::vector<std::string_view> halves_of(const Json& merge) {
  if (const auto text = merge.as_string()) return split(*text, ' ');
  std::vector<std::string_view> halves;
  for (const Json& half : merge.items()) halves.push_back(half.as_string().value_or(""));
  return halves;
}

Result<Merges> load_merges(const Json& list, const Vocabulary& vocabulary) {
  if (!list.is_array()) return fail("model: merges: {}", invalid_type(list, "a sequence"));
  Merges merges;
  std::size_t rank = 0;
  for (const Json& merge : list.items()) {
    const auto halves = halves_of(merge);
    if (halves.size() != 2) return fail("model: merge {} is no pair", merge.dump());
    const auto left = vocabulary.find(halves[0]);
    const auto right = vocabulary.find(halves[1]);
    const auto merged = vocabulary.find(join(halves, ""));
    if (!left || !right || !merged) {
      return fail("model: merge {} is not in the vocabulary", merge.dump());
    }
    // A pair listed twice keeps its later rank and result.
    merges[pair_key(*left, *right)] = {rank++, *merged};
  }
  return merges;
}

}  // namespace

SubwordModelResult load_byte_pair_encoding(Options& options) {
  // At the level of bytes nothing is unknown, and words are not marked.
  options.expect("unk_token", nullptr);
  options.skip({"fuse_unk"});
  options.expect("byte_fallback", false);
  options.expect("continuing_subword_prefix", "");
  options.expect("end_of_word_suffix", "");
  options.expect("dropout", 0.0);

  Vocabulary vocabulary = TRY(Vocabulary::load(options["vocab"]));
  Merges merges = TRY(load_merges(options["merges"], vocabulary));
  return std::make_unique<BytePairEncoding>(std::move(vocabulary), std::move(merges),
                                            options.get("ignore_merges", false));
}

}  // namespace dorsk::embed
