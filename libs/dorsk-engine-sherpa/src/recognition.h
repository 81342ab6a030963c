#pragma once

#include "dorsk/core/transcript.h"

namespace dorsk::sherpa {

/// What the toolkit heard in one buffer.
struct Recognition {
  std::string text;
  std::vector<std::string> tokens;
  std::vector<float> timestamps;  ///< In seconds: where each token starts.
};

/// One segment over the whole `duration`, or none for a blank text. It has words only when every
/// token has its timestamp.
Transcript segment_from_tokens(const Recognition& heard, Duration duration);

/// Paraformer marks a token that the next one continues, as in "hel@@" "lo", where the other models
/// mark the start of a word. This gives its tokens their form.
void mark_word_starts(std::vector<std::string>& tokens);

}  // namespace dorsk::sherpa
