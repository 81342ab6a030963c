#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "dorsk/base/file.h"

// The embedding models on offer. Ids are matched exactly, and the two tables share none.

namespace dorsk::embed {

/// Which of the tokens' states stands for the text.
enum class Pooling : std::uint8_t { Cls, Mean, LastToken };

/// A model that is downloaded from the hub and runs on this machine.
struct EmbeddingModelSpec {
  std::string_view id;
  std::string_view label;
  std::string_view group;
  std::string_view repo;
  std::string_view model_file;
  std::string_view weights_file;  ///< Empty unless the weights lie beside the model file.
  std::string_view passage_prefix;
  std::string_view query_prefix;
  std::size_t dim = 0;
  std::size_t max_tokens = 512;
  Pooling pooling = Pooling::Mean;
  bool normalize = true;
  std::uint64_t size_mb = 0;

  /// In download order; each is relative to the repository and to the model's folder.
  std::vector<std::string_view> files() const;
};

/// A model behind a provider's embeddings endpoint.
struct CloudEmbeddingSpec {
  std::string_view id;
  std::string_view label;
  std::string_view vendor;
  std::string_view provider;  ///< Its id, which gives the address and the key.
  std::string_view model;
  std::size_t dim = 0;
};

std::span<const EmbeddingModelSpec> local_embedding_models();
std::span<const CloudEmbeddingSpec> cloud_embedding_models();

/// Null when the table has no such row.
const EmbeddingModelSpec* find_local_embedding_model(std::string_view id);
const CloudEmbeddingSpec* find_cloud_embedding_model(std::string_view id);

/// Whether every file of the model is in its folder inside `models_dir`.
bool embedding_model_ready(const Path& models_dir, const EmbeddingModelSpec& model);

}  // namespace dorsk::embed
