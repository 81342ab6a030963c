/*
 * Reads a model's tokenizer, its length limit and its cache shape from the JSON files in its
 * folder. Only `tokenizer.json` has to be readable; the other files fall back to an empty `Json`,
 * so each value they would give takes its default.
 */
#include "model_config.h"

namespace dorsk::embed {
namespace {

Result<Json> read_json_file(const Path& path) {
  return Json::parse(TRY(read_file(path).map_error(io_error_text)));
}

}  // namespace

Result<Tokenizer> read_tokenizer(const Path& model_dir) {
  const auto description = read_json_file(model_dir / "tokenizer.json");
  // A file that cannot be read and a description that is refused end in the same error, which
  // names the file.
  auto tokenizer = description ? Tokenizer::from_json(*description) : fail(description.error());
  if (!tokenizer) return fail("tokenizer.json: {}", tokenizer.error());
  return tokenizer;
}

std::size_t read_max_length(const Path& model_dir, std::size_t max_tokens) {
  const Json config = read_json_file(model_dir / "tokenizer_config.json").value_or(Json());
  // A model without a limit states a huge number.
  const double limit = config["model_max_length"].as_f64().value_or(0);
  // With `max_tokens` 512, a stated 256 gives 256 and a stated 8192 gives 512; a missing, zero or
  // negative limit gives 512 too. The comparison is made in doubles because converting a huge one
  // to `std::size_t` would be undefined.
  return limit > 0 && limit < static_cast<double>(max_tokens) ? static_cast<std::size_t>(limit)
                                                              : max_tokens;
}

Result<CacheShape> read_cache_shape(const Path& model_dir) {
  const Json config = read_json_file(model_dir / "config.json").value_or(Json());
  // A negative count is treated like a missing one.
  const auto count = [&](std::string_view key, std::int64_t fallback) {
    const std::int64_t value = config[key].as_i64().value_or(-1);
    return value >= 0 ? value : fallback;
  };
  const std::int64_t heads = count("num_attention_heads", 0);
  // Without `head_dim`, a hidden size of 1024 over 16 heads gives 64. The fallback is worked out
  // even when `head_dim` is stated, so it must not divide by zero heads.
  const CacheShape shape{count("num_key_value_heads", heads),
                         count("head_dim", heads > 0 ? count("hidden_size", 0) / heads : 0)};
  if (shape.kv_heads == 0 || shape.head_dim == 0) {
    return fail(
        "decoder model has a KV cache but config.json lacks num_key_value_heads / head_dim");
  }
  return shape;
}

}  // namespace dorsk::embed
