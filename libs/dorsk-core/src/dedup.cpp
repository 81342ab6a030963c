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

/// The fewest edits that turn `part` into a stretch of `whole`, which may begin and end anywhere.
std::size_t distance_to_a_stretch(std::u32string_view part, std::u32string_view whole) {
  // row[j] is the distance between what has been read of `part` and the best stretch of `whole`
  // that ends before its character j.
  std::vector<std::size_t> row(whole.size() + 1, 0);
  for (char32_t c : part) {
    std::size_t diagonal = row[0]++;
    for (std::size_t j = 1; j < row.size(); ++j) {
      const std::size_t substituted = diagonal + (whole[j - 1] == c ? 0 : 1);
      diagonal = std::exchange(row[j], std::min({substituted, row[j] + 1, row[j - 1] + 1}));
    }
  }
  return std::ranges::min(row);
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

float text_containment(std::u32string_view part, std::u32string_view whole) {
  if (part.empty()) return 1;
  return 1 -
         static_cast<float>(distance_to_a_stretch(part, whole)) / static_cast<float>(part.size());
}

}  // namespace dorsk
