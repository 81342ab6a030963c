#pragma once

#include "dorsk/embed/models.h"
#include "dorsk/library/embedder.h"
#include "dorsk/net/http.h"

namespace dorsk::embed {

using SharedEmbedder = std::shared_ptr<const library::Embedder>;

/// Runs a downloaded model on the processor with ONNX Runtime. Loading can take seconds.
Result<SharedEmbedder> load_ort_embedder(const EmbeddingModelSpec& model, const Path& model_dir);

/// Makes one request for each call, and never repeats one.
SharedEmbedder create_cloud_embedder(const CloudEmbeddingSpec& model, std::string_view base_url,
                                     std::string api_key, net::HttpClient http);

}  // namespace dorsk::embed
