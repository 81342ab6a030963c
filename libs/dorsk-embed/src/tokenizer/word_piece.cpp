#include "dorsk/base/text.h"
#include "tokenizer/subword_model.h"

namespace dorsk::embed {
namespace {

/// Takes the longest token that the rest of a word begins with, again and again. A word that
/// cannot be used up in this way is unknown as a whole.
class WordPiece final : public SubwordModel {
 public:
  WordPiece(Vocabulary vocabulary, std::uint32_t unknown, std::string continuation,
            std::size_t most_chars)
      : vocabulary_(std::move(vocabulary)),
        unknown_(unknown),
        continuation_(std::move(continuation)),
        most_chars_(most_chars) {}

  void tokenize(std::string_view word, TokenIds& ids) const override {
    const std::size_t before = ids.size();
    if (char_count(word) <= most_chars_ && append_pieces(word, ids)) return;
    ids.resize(before);
    ids.push_back(unknown_);
  }

 private:
  bool append_pieces(std::string_view rest, TokenIds& ids) const {
    for (std::string_view prefix; !rest.empty(); prefix = continuation_) {
      // A candidate that ends inside a character is in no vocabulary.
      std::string candidate = std::string(prefix).append(rest.substr(0, vocabulary_.longest()));
      std::optional<std::uint32_t> id;
      while (candidate.size() > prefix.size() && !(id = vocabulary_.find(candidate))) {
        candidate.pop_back();
      }
      if (!id) return false;
      ids.push_back(*id);
      rest.remove_prefix(candidate.size() - prefix.size());
    }
    return true;
  }

  Vocabulary vocabulary_;
  std::uint32_t unknown_;
  std::string continuation_;
  std::size_t most_chars_;
};

}  // namespace

SubwordModelResult load_word_piece(Options& options) {
  Vocabulary vocabulary = TRY(Vocabulary::load(options["vocab"]));
  const auto unknown = vocabulary.find(options.get<std::string>("unk_token"));
  if (!unknown) return fail("model: the unknown token is not in the vocabulary");
  return std::make_unique<WordPiece>(std::move(vocabulary), *unknown,
                                     options.get<std::string>("continuing_subword_prefix"),
                                     options.get<std::size_t>("max_input_chars_per_word"));
}

}  // namespace dorsk::embed
