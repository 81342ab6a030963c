#include "dorsk/embed/tokenizer.h"

#include "fuzzing.h"

using namespace dorsk;

// The first line describes a tokenizer, and the rest is a text for it.
FUZZ(bytes) {
  const std::size_t line_end = std::min(bytes.find('\n'), bytes.size());
  const auto description = Json::parse(bytes.substr(0, line_end));
  if (!description) return;
  const auto tokenizer = embed::Tokenizer::from_json(*description);
  if (!tokenizer) return;

  constexpr std::size_t kMaxLength = 64;
  const auto encoding = tokenizer->encode(bytes.substr(line_end), kMaxLength);
  if (!encoding) return;
  fuzzing::require(encoding->ids.size() == encoding->type_ids.size());
  // Only the special tokens, which are never cut, can make it longer.
  const auto special = tokenizer->encode("", kMaxLength).value();
  fuzzing::require(encoding->ids.size() <= std::max(kMaxLength, special.ids.size()));
}
