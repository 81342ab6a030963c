/*
 * Pools a model's output into one embedding and scales vectors to length one. Pooling reads the
 * output as a flat array in which the states of the tokens follow one another, each as long as the
 * last dimension of the shape.
 */
#include "vectors.h"

#include <cmath>
#include <numeric>

namespace dorsk::embed {

using library::Embedding;

void scale_to_unit_length(Embedding& vector) {
  const float squared = std::inner_product(vector.begin(), vector.end(), vector.begin(), 0.0F);
  // Written as a negation so that a NaN sum, which fails every comparison, also leaves the vector
  // alone.
  if (!(squared > 0)) return;
  const float length = std::sqrt(squared);
  for (float& element : vector) element /= length;
}

library::LibraryResult<Embedding> pool_embeddings(std::span<const float> output,
                                                  std::span<const std::int64_t> shape,
                                                  Pooling pooling) {
  if (shape.size() != 2 && shape.size() != 3) {
    return library::embedding_failure("unexpected model output rank {}", shape.size());
  }
  if (output.empty() || shape.front() != 1) {
    return library::embedding_failure("output reshape: expected the states of one text");
  }
  const auto hidden = static_cast<std::size_t>(shape.back());
  if (pooling != Pooling::Mean) {
    // A finished vector is a single state, so first, last and mean all give the same numbers.
    const auto state = pooling == Pooling::Cls ? output.first(hidden) : output.last(hidden);
    return Embedding(state.begin(), state.end());
  }
  Embedding mean(hidden);
  // With a hidden size of 3, the output {1, 2, 3, 5, 6, 7} holds two tokens, and their mean is {3,
  // 4, 5}.
  const std::size_t tokens = output.size() / hidden;
  for (std::size_t token = 0; token < tokens; ++token) {
    for (std::size_t i = 0; i < hidden; ++i) mean[i] += output[token * hidden + i];
  }
  for (float& sum : mean) sum /= static_cast<float>(tokens);
  return mean;
}

}  // namespace dorsk::embed
