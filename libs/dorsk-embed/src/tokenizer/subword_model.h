#pragma once

#include <unordered_map>

#include "dorsk/embed/tokenizer.h"
#include "tokenizer/options.h"

namespace dorsk::embed {

/// Cuts a word into the tokens of a vocabulary.
class SubwordModel {
 public:
  virtual ~SubwordModel() = default;
  /// Appends to `ids`.
  virtual void tokenize(std::string_view word, TokenIds& ids) const = 0;
};

using SubwordModelResult = Result<std::unique_ptr<SubwordModel>>;

SubwordModelResult load_subword_model(const Json& json);

SubwordModelResult load_unigram(Options& options);
SubwordModelResult load_word_piece(Options& options);
SubwordModelResult load_byte_pair_encoding(Options& options);

class Vocabulary {
 public:
  /// An object from each token's text to its id.
  static Result<Vocabulary> load(const Json& json);

  void add(std::string_view token, std::uint32_t id);
  std::optional<std::uint32_t> find(std::string_view token) const;
  /// The bytes of the longest token.
  std::size_t longest() const { return longest_; }

 private:
  struct Hash : std::hash<std::string_view> {
    using is_transparent = void;
  };

  std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> ids_;
  std::size_t longest_ = 0;
};

}  // namespace dorsk::embed
