#include "dorsk/core/dedup.h"

#include <numeric>
#include <utility>
#include <vector>

#include "dorsk/base/text.h"

namespace dorsk {
namespace {

std::size_t levenshtein_distance(std::u32string_view a, std::u32string_view b) {
  // row[i] is the distance between the first i characters of `a` and what has been read of `b`.
  std::vector<std::size_t> row(a.size() + 1);
  std::iota(row.begin(), row.end(), 0);
  for (char32_t c : b) {
    std::size_t diagonal = row[0]++;
    for (std::size_t i = 1; i < row.size(); ++i) {
      const std::size_t substituted = diagonal + (a[i - 1] == c ? 0 : 1);
      diagonal = std::exchange(row[i], std::min({substituted, row[i] + 1, row[i - 1] + 1}));
    }
  }
  return row.back();
}

}  // namespace

NormalizedText normalize_text(std::string_view text) {
  NormalizedText chars = to_chars(to_lower(text));
  std::erase_if(chars, [](char32_t c) { return !is_alphanumeric(c); });
  return chars;
}

float text_similarity(std::u32string_view a, std::u32string_view b) {
  const std::size_t longest = std::max(a.size(), b.size());
  if (longest == 0) return 1;
  return 1 - static_cast<float>(levenshtein_distance(a, b)) / static_cast<float>(longest);
}

}  // namespace dorsk
