/*
 * Gathers voiced blocks into one growing chunk and hands it out through `flush`, once enough
 * silence has followed or the chunk has reached `kMaxChunk`.
 */
#include "dorsk/core/accumulating_segmenter.h"

#include <cmath>
#include <numeric>
#include <utility>

namespace dorsk {

bool EnergyGate::voiced(SampleView samples) const {
  if (samples.empty()) return false;
  const float energy = std::inner_product(samples.begin(), samples.end(), samples.begin(), 0.0F);
  // The root mean square of the block; one that exactly meets the threshold is voiced.
  return threshold <= std::sqrt(energy / static_cast<float>(samples.size()));
}

std::vector<SpeechChunk> AccumulatingSegmenter::accept(SampleView samples, Duration captured_at,
                                                       Duration duration) {
  if (gate_.voiced(samples)) {
    if (!is_speaking()) chunk_.start = captured_at;
    chunk_.samples.insert(chunk_.samples.end(), samples.begin(), samples.end());
    // Only unbroken silence ends a chunk. The samples of quiet blocks are not kept, so pauses are
    // missing from it.
    silence_ = 0ns;
    if (samples_to_duration(chunk_.samples.size()) >= kMaxChunk) return flush();
  } else if (is_speaking()) {
    silence_ = saturating_add(silence_, duration);
    if (silence_ >= max_silence_) return flush();
  }
  return {};
}

std::vector<SpeechChunk> AccumulatingSegmenter::flush() {
  std::vector<SpeechChunk> chunks;
  if (is_speaking()) chunks.push_back(std::exchange(chunk_, {}));
  silence_ = 0ns;
  return chunks;
}

}  // namespace dorsk
