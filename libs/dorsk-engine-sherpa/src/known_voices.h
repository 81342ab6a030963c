#pragma once

#include <cstdint>
#include <vector>

namespace dorsk::sherpa {

/// The voices heard so far, numbered in the order they appeared.
class KnownVoices {
 public:
  /// `threshold` is the cosine similarity from which a stretch belongs to a known voice.
  explicit KnownVoices(float threshold) : threshold_(threshold) {}

  /// A stretch that is not `long_enough` to be trusted goes to the closest voice and changes
  /// nothing; only the very first opens a voice regardless.
  std::uint32_t identify(std::vector<float> embedding, bool long_enough);

 private:
  float threshold_;
  std::vector<std::vector<float>> centroids_;  ///< Sums of embeddings of length 1.
};

}  // namespace dorsk::sherpa
