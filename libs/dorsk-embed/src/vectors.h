#pragma once

#include "dorsk/embed/models.h"
#include "dorsk/library/embedder.h"

namespace dorsk::embed {

/// A vector of zeros stays as it is.
void scale_to_unit_length(library::Embedding& vector);

/// The vector of one unpadded text, from a model's output of the given shape: the state of every
/// token, [1, tokens, hidden], or a finished vector, [1, hidden].
library::LibraryResult<library::Embedding> pool_embeddings(std::span<const float> output,
                                                           std::span<const std::int64_t> shape,
                                                           Pooling pooling);

}  // namespace dorsk::embed
