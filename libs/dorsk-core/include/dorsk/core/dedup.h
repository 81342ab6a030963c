#pragma once

#include <algorithm>
#include <string>
#include <string_view>

// Recognises a sentence that was heard twice: from the loudspeakers and, garbled, by the
// microphone.

namespace dorsk {

/// The letters and digits of a text, in lower case.
using NormalizedText = std::u32string;

NormalizedText normalize_text(std::string_view text);

/// One minus the edit distance over the greater length; 1 for two empty texts.
float text_similarity(std::u32string_view a, std::u32string_view b);

/// How nearly `part` is found somewhere in `whole`: one minus the fewest edits that turn `part`
/// into a stretch of `whole`, over the length of `part`; 1 for an empty `part`.
float text_containment(std::u32string_view part, std::u32string_view whole);

/// Whether any of the normalized texts in `earlier` is at least `threshold` similar to `text`.
template <std::ranges::input_range Texts>
bool find_near_duplicate(Texts&& earlier, std::u32string_view text, float threshold) {
  return std::ranges::any_of(earlier, [&](std::u32string_view other) {
    return text_similarity(other, text) >= threshold;
  });
}

}  // namespace dorsk
