#include "tokenizer/chars_map.h"

#include <bit>
#include <cstring>

#include "dorsk/base/text.h"

namespace dorsk::embed {
namespace {

static_assert(std::endian::native == std::endian::little);

// The fields of one unit of the trie.
bool has_leaf(std::uint32_t unit) { return (unit >> 8 & 1) != 0; }
std::uint32_t value_of(std::uint32_t unit) { return unit & 0x7FFFFFFF; }
std::uint32_t label_of(std::uint32_t unit) { return unit & 0x800000FF; }
std::uint32_t offset_of(std::uint32_t unit) { return unit >> 10 << ((unit & 0x200) >> 6); }

}  // namespace

Result<CharsMap> CharsMap::parse(std::string_view bytes) {
  std::uint32_t size = 0;
  if (bytes.size() >= sizeof size) {
    std::memcpy(&size, bytes.data(), sizeof size);
    bytes.remove_prefix(sizeof size);
  }
  if (size == 0 || size % sizeof size != 0 || size > bytes.size()) {
    return fail("the precompiled character map is damaged");
  }
  CharsMap map;
  map.trie_.resize(size / sizeof size);
  std::memcpy(map.trie_.data(), bytes.data(), size);
  map.replacements_ = bytes.substr(size);
  return map;
}

/// The models were trained and are published with this reading of the rules, which is not quite
/// SentencePiece's own: a short grapheme is replaced as a whole by the rule for its shortest
/// prefix.
std::string CharsMap::normalize(std::string_view text) const {
  constexpr std::size_t kLongestWholeGrapheme = 5;
  std::string normalized;
  for (std::string_view grapheme : split_graphemes(text)) {
    const auto whole =
        grapheme.size() <= kLongestWholeGrapheme ? replacement_for(grapheme) : std::nullopt;
    if (whole) normalized += *whole;
    while (!whole && !grapheme.empty()) {
      const std::string_view c = take_char(grapheme);
      normalized += replacement_for(c).value_or(c);
    }
  }
  return to_valid_utf8(normalized);
}

std::optional<std::string_view> CharsMap::replacement_for(std::string_view text) const {
  const auto unit_at = [&](std::size_t node) { return node < trie_.size() ? trie_[node] : 0; };
  std::size_t node = offset_of(unit_at(0));
  for (const unsigned char byte : text) {
    node ^= byte;
    const std::uint32_t unit = unit_at(node);
    if (byte == 0 || label_of(unit) != byte) break;
    node ^= offset_of(unit);
    if (has_leaf(unit)) {
      return replacements_.c_str() +
             std::min<std::size_t>(value_of(unit_at(node)), replacements_.size());
    }
  }
  return std::nullopt;
}

}  // namespace dorsk::embed
