/*
 * Holds the tables of local and cloud embedding models and finds their rows by id. The tables are
 * compile-time constants, so the spans, pointers and names handed out stay valid for the whole
 * run. A local row also determines which files its folder must hold, and `embedding_model_ready`
 * checks for exactly that list.
 */
#include "dorsk/embed/models.h"

#include <algorithm>

namespace dorsk::embed {
namespace {

// Fills in what the E5 rows share. These models expect passages and queries to be marked with
// different prefixes, so a row that skipped this would get poorer matches. Whatever a row sets for
// these three fields is overwritten.
constexpr EmbeddingModelSpec e5(EmbeddingModelSpec model) {
  model.group = "Multilingual E5";
  model.passage_prefix = "passage: ";
  model.query_prefix = "query: ";
  return model;
}

// Fields a row leaves out keep the defaults of `EmbeddingModelSpec`: the E5 rows rely on mean
// pooling, and every row on 512 tokens and on normalizing. A row without prefixes has its texts
// embedded as they are. Designated initializers must follow the order in which the struct declares
// its fields.
constexpr EmbeddingModelSpec kLocalModels[] = {
    e5({.id = "e5-small",
        .label = "Multilingual E5 small",
        .repo = "intfloat/multilingual-e5-small",
        .model_file = "onnx/model.onnx",
        .dim = 384,
        .size_mb = 470}),
    e5({.id = "e5-base",
        .label = "Multilingual E5 base",
        .repo = "intfloat/multilingual-e5-base",
        .model_file = "onnx/model.onnx",
        .dim = 768,
        .size_mb = 1100}),
    e5({.id = "e5-large",
        .label = "Multilingual E5 large",
        .repo = "Qdrant/multilingual-e5-large-onnx",
        .model_file = "model.onnx",
        .weights_file = "model.onnx_data",
        .dim = 1024,
        .size_mb = 2200}),
    {.id = "bge-small-zh",
     .label = "BGE small · Chinese",
     .group = "BGE · Chinese",
     .repo = "Xenova/bge-small-zh-v1.5",
     .model_file = "onnx/model.onnx",
     .dim = 512,
     .pooling = Pooling::Cls,
     .size_mb = 95},
    {.id = "bge-large-zh",
     .label = "BGE large · Chinese",
     .group = "BGE · Chinese",
     .repo = "Xenova/bge-large-zh-v1.5",
     .model_file = "onnx/model.onnx",
     .dim = 1024,
     .pooling = Pooling::Cls,
     .size_mb = 1300},
    {.id = "bge-m3",
     .label = "BGE-M3 · multilingual",
     .group = "BGE · Multilingual",
     .repo = "Xenova/bge-m3",
     .model_file = "onnx/model_quantized.onnx",
     .dim = 1024,
     .pooling = Pooling::Cls,
     .size_mb = 570},
    {.id = "gte-multilingual-base",
     .label = "GTE multilingual base",
     .group = "GTE",
     .repo = "onnx-community/gte-multilingual-base",
     .model_file = "onnx/model.onnx",
     .dim = 768,
     .pooling = Pooling::Cls,
     .size_mb = 1220},
    {.id = "qwen3-0.6b",
     .label = "Qwen3 Embedding 0.6B",
     .group = "Qwen3",
     .repo = "onnx-community/Qwen3-Embedding-0.6B-ONNX",
     .model_file = "onnx/model_quantized.onnx",
     .query_prefix = "Instruct: Given a web search query, retrieve relevant passages that answer "
                     "the query\nQuery: ",
     .dim = 1024,
     .pooling = Pooling::LastToken,
     .size_mb = 600},
};

// These rows are filled by position: id, label, vendor, provider, model, dimension. The id is what
// a lookup matches, while the model name is what the request sends, so the two may differ.
constexpr CloudEmbeddingSpec kCloudModels[] = {
    {"openai-3-small", "OpenAI · text-embedding-3-small", "OpenAI", "openai",
     "text-embedding-3-small", 1536},
    {"openai-3-large", "OpenAI · text-embedding-3-large", "OpenAI", "openai",
     "text-embedding-3-large", 3072},
};

// Compares row by row and returns a pointer into the table itself, not into the span, which is
// only a passing view of it.
template <class Spec>
const Spec* find_by_id(std::span<const Spec> table, std::string_view id) {
  const auto row = std::ranges::find(table, id, &Spec::id);
  return row == table.end() ? nullptr : &*row;
}

}  // namespace

std::vector<std::string_view> EmbeddingModelSpec::files() const {
  std::vector<std::string_view> names{model_file,       weights_file,
                                      "tokenizer.json", "tokenizer_config.json",
                                      "config.json",    "special_tokens_map.json"};
  // Most rows have no separate weights file, and an empty name would stand for the folder itself.
  // So `e5-small` lists five files and `e5-large`, with its `model.onnx_data`, six.
  std::erase(names, "");
  return names;
}

std::span<const EmbeddingModelSpec> local_embedding_models() { return kLocalModels; }
std::span<const CloudEmbeddingSpec> cloud_embedding_models() { return kCloudModels; }

const EmbeddingModelSpec* find_local_embedding_model(std::string_view id) {
  return find_by_id(local_embedding_models(), id);
}

const CloudEmbeddingSpec* find_cloud_embedding_model(std::string_view id) {
  return find_by_id(cloud_embedding_models(), id);
}

// The folder is named after the model's id, as in `e5-small/onnx/model.onnx`. Only the presence of
// the files is checked, not their size or content.
bool embedding_model_ready(const Path& models_dir, const EmbeddingModelSpec& model) {
  return std::ranges::all_of(
      model.files(), [&](std::string_view name) { return is_file(models_dir / model.id / name); });
}

}  // namespace dorsk::embed
