#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dorsk/base/result.h"

namespace dorsk::embed {

/// SentencePiece's precompiled normalisation rules: a double-array trie over the bytes to be
/// replaced, whose leaves point into a list of NUL-terminated replacements.
class CharsMap {
 public:
  /// The trie's size in bytes, the trie, then the replacements; numbers are 32-bit little-endian.
  static Result<CharsMap> parse(std::string_view bytes);

  std::string normalize(std::string_view text) const;

 private:
  std::optional<std::string_view> replacement_for(std::string_view text) const;

  std::vector<std::uint32_t> trie_;
  std::string replacements_;
};

}  // namespace dorsk::embed
