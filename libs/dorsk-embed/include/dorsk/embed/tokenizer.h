#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "dorsk/base/json.h"

namespace dorsk::embed {

using TokenIds = std::vector<std::int64_t>;

/// One text as a model reads it. Nothing is padded, so every token is attended to.
struct Encoding {
  TokenIds ids;
  TokenIds type_ids;
};

/// The subword tokenizer that a `tokenizer.json` describes: Unigram, WordPiece or byte-level BPE,
/// with the steps around them that the embedding models use. Safe to call from any thread.
class Tokenizer {
 public:
  /// A step or an option that is not known here is an error: ignoring it would give other tokens,
  /// and so vectors that are wrong without anyone noticing. The file's own truncation and padding
  /// are not used.
  static Result<Tokenizer> from_json(const Json& description);

  /// With the special tokens, which count towards `max_length`; a longer text loses its end.
  Result<Encoding> encode(std::string_view text, std::size_t max_length) const;

 private:
  struct Steps;
  explicit Tokenizer(std::shared_ptr<const Steps> steps) : steps_(std::move(steps)) {}

  std::shared_ptr<const Steps> steps_;
};

}  // namespace dorsk::embed
