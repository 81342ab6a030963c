/*
 * Embeds texts on this machine with an ONNX model. Loading reads the tokenizer, opens the graph
 * and notes the names of its inputs and outputs; those names later decide which tensors a run is
 * given and which output is read. Each text gets its prefix, is cut into tokens, run by itself,
 * pooled into one vector and, if the model asks for it, scaled to unit length. Exceptions from
 * ONNX Runtime are turned into error results both on loading and on embedding, so none reaches the
 * caller.
 */
#include <onnxruntime_cxx_api.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <thread>

#include "dorsk/embed/embedders.h"
#include "model_config.h"
#include "vectors.h"

namespace dorsk::embed {
namespace {

using library::Embedding;
using library::embedding_failure;
using library::LibraryResult;
using Names = std::vector<std::string>;

/// A loaded ONNX file. ONNX Runtime reports its failures by throwing `Ort::Exception`.
struct Graph {
  explicit Graph(const Path& file) : session(environment, file.c_str(), session_options()) {
    const Ort::AllocatorWithDefaultOptions allocator;
    for (std::size_t i = 0; i < session.GetInputCount(); ++i) {
      // The allocated name is freed at the end of this statement, so it is copied into a string of
      // our own.
      inputs.emplace_back(session.GetInputNameAllocated(i, allocator).get());
    }
    for (std::size_t i = 0; i < session.GetOutputCount(); ++i) {
      outputs.emplace_back(session.GetOutputNameAllocated(i, allocator).get());
    }
  }

  static Ort::SessionOptions session_options() {
    Ort::SessionOptions options;
    options.SetGraphOptimizationLevel(ORT_ENABLE_ALL);
    // `hardware_concurrency` may return 0 when the number of cores is unknown, hence the lower
    // bound of 1.
    options.SetIntraOpNumThreads(
        static_cast<int>(std::max(std::thread::hardware_concurrency(), 1U)));
    // Notes are indexed while a meeting may be running; idle threads must leave it their cores.
    options.AddConfigEntry("session.intra_op.allow_spinning", "0");
    return options;
  }

  // Must stay above `session`: members are built in this order and destroyed in reverse, and the
  // session is created in this environment.
  Ort::Env environment{ORT_LOGGING_LEVEL_ERROR, "embed"};
  mutable Ort::Session session;  // `Run` is safe from several threads, though not const.
  Names inputs;
  Names outputs;
};

// A decoder has several such inputs, named like `past_key_values.0.key`, so only the start is
// compared.
bool is_cache_input(std::string_view name) { return name.starts_with("past_key_values"); }

bool has_name(const Names& names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

// Prefers the outputs in the order listed, wherever they stand in the graph, and otherwise takes
// the first one. Outputs `logits` and `last_hidden_state` give the second; `logits` alone gives
// `logits`. The pointer may lead into `outputs`, which must outlive its use.
LibraryResult<const char*> pick_output_name(const Names& outputs) {
  for (const char* name : {"last_hidden_state", "token_embeddings", "sentence_embedding"}) {
    if (has_name(outputs, name)) return name;
  }
  if (outputs.empty()) return embedding_failure("model returned no outputs");
  return outputs.front().c_str();
}

/// The named tensors of one run.
struct Inputs {
  // Only the pointer to the name is kept, so the name must live until the run is over; literals
  // and the strings in `graph_.inputs` do. The values are copied into memory the tensor owns, so
  // they may be temporary. Their number must equal the product of the shape.
  template <class T>
  void add(const char* name, const std::vector<std::int64_t>& shape, const std::vector<T>& values) {
    names.push_back(name);
    tensors.push_back(Ort::Value::CreateTensor<T>(Ort::AllocatorWithDefaultOptions(), shape.data(),
                                                  shape.size()));
    std::ranges::copy(values, tensors.back().GetTensorMutableData<T>());
  }

  std::vector<const char*> names;
  std::vector<Ort::Value> tensors;
};

class OrtEmbedder final : public library::Embedder {
 public:
  OrtEmbedder(const EmbeddingModelSpec& model, Tokenizer tokenizer, std::size_t max_length,
              Graph graph, CacheShape cache)
      : model_(model),
        tokenizer_(std::move(tokenizer)),
        max_length_(max_length),
        graph_(std::move(graph)),
        cache_(cache) {}

  std::string_view model_id() const override { return model_.id; }
  std::size_t dimension() const override { return model_.dim; }

  /// One run for each text: a batch would spend its time on padding.
  LibraryResult<std::vector<Embedding>> embed_passages(std::span<const std::string> texts,
                                                       const std::stop_token& stop) const override {
    std::vector<Embedding> vectors;
    for (const std::string& text : texts) {
      // The first text that fails ends the call, and the vectors made so far are dropped.
      vectors.push_back(TRY(embed_text(std::string(model_.passage_prefix).append(text), stop)));
    }
    return vectors;
  }

  LibraryResult<Embedding> embed_query(std::string_view text,
                                       const std::stop_token& stop) const override {
    return embed_text(std::string(model_.query_prefix).append(text), stop);
  }

 private:
  LibraryResult<Embedding> embed_text(std::string_view text, const std::stop_token& stop) const {
    const auto encoding = tokenizer_.encode(text, max_length_);
    if (!encoding) return embedding_failure("encode: {}", encoding.error());
    // Without tokens there would be no state to pool.
    if (encoding->ids.empty()) return embedding_failure("tokenizer produced an empty encoding");
    // Creating the tensors and running the session can both throw, so both happen inside this
    // block.
    try {
      Embedding vector = TRY(run(inputs_for(*encoding), stop));
      if (model_.normalize) scale_to_unit_length(vector);
      return vector;
    } catch (const Ort::Exception& error) {
      return embedding_failure("onnx: {}", error.what());
    }
  }

  Inputs inputs_for(const Encoding& encoding) const {
    // One text of five tokens has the shape {1, 5}. As nothing is padded, the attention mask below
    // is all ones.
    const std::vector<std::int64_t> shape{1, std::ssize(encoding.ids)};
    Inputs inputs;
    inputs.add("input_ids", shape, encoding.ids);
    inputs.add("attention_mask", shape, TokenIds(encoding.ids.size(), 1));
    // Models differ in the inputs they declare, and ONNX Runtime refuses a name the graph does not
    // have, so the optional ones are added only when asked for.
    if (has_name(graph_.inputs, "token_type_ids")) {
      inputs.add("token_type_ids", shape, encoding.type_ids);
    }
    if (has_name(graph_.inputs, "position_ids")) {
      TokenIds positions(encoding.ids.size());
      // Positions count from 0, so five tokens get 0 to 4.
      std::iota(positions.begin(), positions.end(), 0);
      inputs.add("position_ids", shape, positions);
    }
    for (const std::string& name : graph_.inputs) {
      // With an empty cache, a decoder reads the whole text in one pass.
      if (is_cache_input(name)) {
        // The third dimension is the number of tokens already cached. At 0 the tensor has no
        // elements, so no values are given, but the other dimensions must still fit the model.
        inputs.add<float>(name.c_str(), {1, cache_.kv_heads, 0, cache_.head_dim}, {});
      }
    }
    return inputs;
  }

  LibraryResult<Embedding> run(const Inputs& inputs, const std::stop_token& stop) const {
    const char* const output_name = TRY(pick_output_name(graph_.outputs));
    Ort::RunOptions options;
    // A stop request ends a run that is under way; `Run` then throws, and `embed_text` reports it.
    // If the stop came earlier, the callback fires right here. It is declared after `options` so
    // that it is gone before the object it refers to.
    const std::stop_callback interrupt(stop, [&] { options.SetTerminate(); });
    const std::vector<Ort::Value> outputs = graph_.session.Run(
        options, inputs.names.data(), inputs.tensors.data(), inputs.names.size(), &output_name, 1);

    const auto tensor = outputs.front().GetTensorTypeAndShapeInfo();
    // `GetTensorData` does not convert, so numbers of another type would be read as meaningless
    // floats.
    if (tensor.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) {
      return embedding_failure("onnx: output {} does not hold 32-bit floats", output_name);
    }
    // The span points into memory that `outputs` owns, so the pooling has to be finished before
    // this function returns.
    return pool_embeddings({outputs.front().GetTensorData<float>(), tensor.GetElementCount()},
                           tensor.GetShape(), model_.pooling);
  }

  EmbeddingModelSpec model_;
  Tokenizer tokenizer_;
  std::size_t max_length_;
  Graph graph_;
  CacheShape cache_;
};

}  // namespace

Result<SharedEmbedder> load_ort_embedder(const EmbeddingModelSpec& model, const Path& model_dir) {
  // The tokenizer comes first, so a bad one is reported before the slow loading of the graph.
  Tokenizer tokenizer = TRY(read_tokenizer(model_dir));
  const Path file = model_dir / model.model_file;
  if (!is_file(file)) return fail("onnx: File at `{}` does not exist", file.string());
  try {
    Graph graph(file);
    // Only a graph with cache inputs needs the shape from `config.json`. Other models load without
    // it, and their zero shape is never used, since `inputs_for` reads it only for such inputs.
    const bool is_decoder = std::ranges::any_of(graph.inputs, is_cache_input);
    const CacheShape cache = is_decoder ? TRY(read_cache_shape(model_dir)) : CacheShape{};
    return std::make_shared<OrtEmbedder>(model, std::move(tokenizer),
                                         read_max_length(model_dir, model.max_tokens),
                                         std::move(graph), cache);
  } catch (const Ort::Exception& error) {
    return fail("onnx: {}", error.what());
  }
}

}  // namespace dorsk::embed
