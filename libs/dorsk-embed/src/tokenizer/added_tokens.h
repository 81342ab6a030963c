#pragma once

#include "tokenizer/normalizer.h"

namespace dorsk::embed {

/// A part of a text: an added token, or else ordinary text.
struct Stretch {
  std::string text;
  std::optional<std::int64_t> token;
};

struct AddedToken {
  std::int64_t id;
  std::string content;
  bool takes_space_before;
  bool takes_space_after;
};

/// The tokens, such as "[SEP]", that are recognised as they stand and never cut into subwords.
class AddedTokens {
 public:
  static Result<AddedTokens> load(const Json& list, const Normalizer& normalize);

  /// The added tokens in `text`, and the normalised text between them. No stretch is empty.
  Result<std::vector<Stretch>> extract(std::string_view text, const Normalizer& normalize) const;

 private:
  // Looked for before and after normalising; in each, the longest comes first.
  std::vector<AddedToken> raw_;
  std::vector<AddedToken> normalized_;
};

}  // namespace dorsk::embed
