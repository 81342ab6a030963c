/*
 * Gets vectors for texts from a provider's embeddings endpoint: the texts go out in one JSON
 * request, and the answer is checked, put in order and scaled to unit length. A query takes the
 * same path as passages, as a list of one text. Failures of the transport, the status and the
 * answer's form all come back as library errors. The members are set on construction and only read
 * afterwards.
 */
#include <algorithm>
#include <map>

#include "dorsk/base/json.h"
#include "dorsk/base/text.h"
#include "dorsk/embed/embedders.h"
#include "vectors.h"

namespace dorsk::embed {
namespace {

using library::Embedding;
using library::embedding_failure;
using library::LibraryResult;

// Turns one JSON array into a unit-length vector. A length other than `dim` is an error, because
// vectors of different lengths cannot be compared with each other.
LibraryResult<Embedding> read_vector(const Json& numbers, std::size_t dim) {
  if (!numbers.is_array()) return embedding_failure("cloud embeddings: item has no embedding");
  if (numbers.items().size() != dim) {
    return embedding_failure("cloud embeddings: expected dim {}, got {}", dim,
                             numbers.items().size());
  }
  Embedding vector;
  for (const Json& number : numbers.items()) {
    vector.push_back(static_cast<float>(number.as_f64().value_or(0)));
  }
  scale_to_unit_length(vector);
  return vector;
}

/// In the order of the texts they belong to, which need not be that of the answer.
LibraryResult<std::vector<Embedding>> read_vectors(std::string_view body, std::size_t dim) {
  const auto answer = Json::parse(body);
  if (!answer) return embedding_failure("cloud embeddings: bad JSON response: {}", answer.error());
  const Json& data = (*answer)["data"];
  if (!data.is_array()) return embedding_failure("cloud embeddings: response has no data array");

  // The map sorts the items by index. It is a multimap so that two items with the same index are
  // both kept, in the order they came.
  std::multimap<std::uint64_t, Embedding> by_index;
  for (const Json& item : data.items()) {
    // An item without an index gets the number of items read so far, so the third one gets 2. An
    // answer without any indexes therefore stays in its own order.
    const std::uint64_t index = item["index"].as_u64().value_or(by_index.size());
    by_index.emplace(index, TRY(read_vector(item["embedding"], dim)));
  }
  std::vector<Embedding> vectors;
  for (auto& [index, vector] : by_index) vectors.push_back(std::move(vector));
  return vectors;
}

class CloudEmbedder final : public library::Embedder {
 public:
  // The strings are copied, so neither the spec nor the address has to outlive the embedder. A
  // slash at the end of the address is dropped first: both `host/v1` and `host/v1/` give
  // `host/v1/embeddings`.
  CloudEmbedder(const CloudEmbeddingSpec& model, std::string_view base_url, std::string api_key,
                net::HttpClient http)
      : id_(model.id),
        url_(std::string(trim_end(base_url, '/')) + "/embeddings"),
        model_(model.model),
        api_key_(std::move(api_key)),
        http_(std::move(http)),
        dim_(model.dim) {}

  std::string_view model_id() const override { return id_; }
  std::size_t dimension() const override { return dim_; }

  LibraryResult<std::vector<Embedding>> embed_passages(std::span<const std::string> texts,
                                                       const std::stop_token& stop) const override {
    // Nothing to embed means no request at all.
    if (texts.empty()) return std::vector<Embedding>{};
    const Json input = Json::Array(texts.begin(), texts.end());
    return read_vectors(TRY(post(Json::object({{"model", model_}, {"input", input}}), stop)), dim_);
  }

  LibraryResult<Embedding> embed_query(std::string_view text,
                                       const std::stop_token& stop) const override {
    const std::string texts[] = {std::string(text)};
    std::vector<Embedding> vectors = TRY(embed_passages(texts, stop));
    // `back` needs at least one element, so an answer with an empty data array gives an empty
    // vector here.
    return vectors.empty() ? Embedding{} : std::move(vectors.back());
  }

 private:
  LibraryResult<std::string> post(const Json& body, const std::stop_token& stop) const {
    // `map_error` wants the bare error, hence the `.error` at the end. It serves both sending and
    // reading the body, since a connection can fail during either.
    const auto no_answer = [](const net::HttpError& error) {
      return embedding_failure("cloud embeddings request failed: {}", error.message).error;
    };
    net::HttpResponse response = TRY(http_
                                         .send({.method = "POST",
                                                .url = url_,
                                                .headers = {{"Authorization", "Bearer " + api_key_},
                                                            {"Content-Type", "application/json"}},
                                                .body = body.dump(),
                                                .connect_timeout = 15s,
                                                .timeout = 60s,
                                                .stop = stop})
                                         .map_error(no_answer));
    // A status of 400 or more still counts as an answer to the transport, so it is told apart here
    // and not by `no_answer`.
    if (response.status() < 400) return response.read_all().map_error(no_answer);
    // A server may quote the key that it refuses.
    const std::string reason = replace_all(response.read_all().value_or(""), api_key_, "***");
    return embedding_failure("cloud embeddings HTTP {}: {}", response.status(), trim(reason));
  }

  std::string id_;
  std::string url_;
  std::string model_;
  std::string api_key_;
  net::HttpClient http_;
  std::size_t dim_;
};

}  // namespace

SharedEmbedder create_cloud_embedder(const CloudEmbeddingSpec& model, std::string_view base_url,
                                     std::string api_key, net::HttpClient http) {
  return std::make_shared<CloudEmbedder>(model, base_url, std::move(api_key), std::move(http));
}

}  // namespace dorsk::embed
