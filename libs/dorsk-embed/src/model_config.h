#pragma once

#include "dorsk/base/file.h"
#include "dorsk/embed/tokenizer.h"

// What the JSON files in a model's folder say.

namespace dorsk::embed {

Result<Tokenizer> read_tokenizer(const Path& model_dir);

/// `max_tokens`, or the model's own limit where it states a lower one.
std::size_t read_max_length(const Path& model_dir, std::size_t max_tokens);

/// The shape of a decoder model's key/value cache.
struct CacheShape {
  std::int64_t kv_heads = 0;
  std::int64_t head_dim = 0;
};

Result<CacheShape> read_cache_shape(const Path& model_dir);

}  // namespace dorsk::embed
