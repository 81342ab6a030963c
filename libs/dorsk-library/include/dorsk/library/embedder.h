#pragma once

#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

#include "dorsk/library/error.h"

namespace dorsk::library {

/// Of unit length, so that a dot product is a cosine similarity.
using Embedding = std::vector<float>;

/// Turns texts into vectors. Any number of threads may call it at once. It fails with
/// `embedding_failure`, also when `stop` interrupts it.
class Embedder {
 public:
  virtual ~Embedder() = default;

  /// Vectors are comparable only when this is the same.
  virtual std::string_view model_id() const = 0;
  virtual std::size_t dimension() const = 0;

  /// One vector for each of the texts to be searched, in their order.
  virtual LibraryResult<std::vector<Embedding>> embed_passages(
      std::span<const std::string> texts, const std::stop_token& stop) const = 0;
  /// Empty when the service gave no vector.
  virtual LibraryResult<Embedding> embed_query(std::string_view text,
                                               const std::stop_token& stop) const = 0;
};

}  // namespace dorsk::library
