#include "dorsk/core/transcript.h"

#include <algorithm>

#include "dorsk/base/text.h"

namespace dorsk {
namespace {

bool is_written_without_spaces(char32_t c) {
  constexpr std::pair<char32_t, char32_t> kRanges[] = {
      {0x0E00, 0x0E7F},    // Thai
      {0x3005, 0x3007},    // Han iteration marks and zero
      {0x3040, 0x30FF},    // Hiragana and Katakana
      {0x31F0, 0x31FF},    // Katakana extensions
      {0x3400, 0x9FFF},    // Han
      {0xF900, 0xFAFF},    // Han compatibility forms
      {0xFF66, 0xFF9F},    // Half-width Katakana
      {0x20000, 0x323AF},  // Han extensions
  };
  return std::ranges::any_of(kRanges,
                             [c](auto range) { return c >= range.first && c <= range.second; });
}

}  // namespace

void shift_segment(TranscriptSegment& segment, Duration offset) {
  const auto shift = [offset](auto& timed) {
    timed.start = saturating_add(timed.start, offset);
    timed.end = saturating_add(timed.end, offset);
  };
  shift(segment);
  std::ranges::for_each(segment.words, shift);
}

void append_spoken_text(std::string& text, std::string_view piece) {
  const auto first = first_char(piece);
  if (!text.empty() && first && is_alphanumeric(*first) && !is_written_without_spaces(*first)) {
    text += ' ';
  }
  text += piece;
}

}  // namespace dorsk
