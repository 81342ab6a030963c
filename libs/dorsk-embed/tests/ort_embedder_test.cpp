/*
 * Checks the ONNX Runtime embedder with a real model against stored reference vectors, and with a
 * probe model whose output reveals what was fed to it. The probe's fixture writes a model
 * directory, and its tests change files or the model's row before loading. Pooling, token limit
 * and cache shape can then be read from four numbers, and load failures from their messages.
 */
#include "dorsk/base/json_reader.h"
#include "dorsk/embed/embedders.h"
#include "references.h"

namespace dorsk::embed {
namespace {

using library::Embedding;
using testing::error_of;
using testing::must;
using ::testing::StartsWith;

TEST(OrtEmbedder, GivesTheVectorsOfTheReferenceRuntime) {
  const Json expected = reference_json("expected.json");
  const auto texts = must(from_json<std::vector<std::string>>(expected["texts"]));
  const SharedEmbedder embedder = must(load_ort_embedder(
      *find_local_embedding_model("e5-small"), testing::asset("hub/Xenova/all-MiniLM-L6-v2")));

  const std::vector<Embedding> vectors = must(embedder->embed_passages(texts, {}));
  ASSERT_EQ(vectors.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_THAT(vectors[i],
                ::testing::Pointwise(::testing::FloatNear(1e-5F),
                                     must(from_json<Embedding>(expected["passage_vectors"][i]))));
  }

  // A stop requested before the call has to surface as the runtime's error, not as a vector.
  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_THAT(error_of(embedder->embed_query("a", stopped.get_token())).message,
              StartsWith("onnx: "));
}

/// A decoder whose state of a token is {id, position, attention mask, cache heads x head size},
/// with a tokenizer that makes "a" 1, "b" 2 and "c" 3.
class ProbeDecoder : public ::testing::Test {
 protected:
  // Writes the three files that load() starts from. With 2 key-value heads of size 5, the last
  // element of a state is 10.
  ProbeDecoder() {
    std::filesystem::copy_file(reference_file("probe-decoder.onnx"), dir / "model.onnx");
    write("tokenizer.json", R"({"model":{"vocab":{"a":1,"b":2,"c":3},"merges":[]}})");
    write("config.json", R"({"num_attention_heads":16,"num_key_value_heads":2,"head_dim":5})");
  }

  void write(const char* name, std::string_view text) { must(write_file(dir / name, text)); }
  Result<SharedEmbedder> load() { return load_ort_embedder(model, dir.path()); }
  // Loads the model anew for each call, so changes to the files or the row take effect at the next
  // query.
  Embedding query(std::string_view text) { return must(must(load())->embed_query(text, {})); }

  testing::TempDir dir;
  EmbeddingModelSpec model{
      .model_file = "model.onnx", .pooling = Pooling::LastToken, .normalize = false};
};

TEST_F(ProbeDecoder, IsPooledAsItsRowSays) {
  // The states of "abc" are {1, 0, 1, 10}, {2, 1, 1, 10} and {3, 2, 1, 10}. They can be compared
  // as they are because the row turns normalizing off.
  EXPECT_EQ(query("abc"), (Embedding{3, 2, 1, 10}));
  model.pooling = Pooling::Mean;
  EXPECT_EQ(query("abc"), (Embedding{2, 1, 1, 10}));
  model.pooling = Pooling::Cls;
  model.query_prefix = "b";
  // The prefix turns the text into "babc", whose first token is "b": id 2 at position 0.
  EXPECT_EQ(query("abc"), (Embedding{2, 0, 1, 10}));
}

TEST_F(ProbeDecoder, ReadsOnlyAsManyTokensAsItsConfigurationAllows) {
  // A fraction is cut off, so 7.9 allows 7 tokens. Limits that are too large, zero, a string or
  // broken JSON all end at 512.
  const std::pair<const char*, float> cases[] = {{"256", 256},  {"7.9", 7}, {"8192", 512},
                                                 {"1e30", 512}, {"0", 512}, {"\"9\"", 512},
                                                 {"}", 512}};
  for (const auto& [limit, tokens] : cases) {
    write("tokenizer_config.json", fmt::format(R"({{"model_max_length":{}}})", limit));
    // Last-token pooling gives the position of the last token that was read. Positions count from
    // 0, so a limit of 256 shows up as 255.
    EXPECT_EQ(query(std::string(600, 'a'))[1] + 1, tokens) << limit;
  }
}

TEST_F(ProbeDecoder, DerivesItsCacheFromTheAttentionHeadsOrCannotBeLoaded) {
  write("config.json", R"({"num_attention_heads":16,"hidden_size":1024})");
  // Without head_dim a head is 1024 / 16 = 64 wide, and without num_key_value_heads all 16
  // attention heads count.
  EXPECT_EQ(query("a")[3], 16 * 64);
  // A head size alone is not enough, as there is no number of heads to fall back on.
  write("config.json", R"({"head_dim":64})");
  EXPECT_EQ(error_of(load()),
            "decoder model has a KV cache but config.json lacks num_key_value_heads / head_dim");
}

TEST_F(ProbeDecoder, FailsOnATextWithoutTokensAndOnDamagedFiles) {
  // One text without tokens fails the whole batch, even between two good ones.
  const std::string texts[] = {"a", "", "b"};
  EXPECT_EQ(error_of(must(load())->embed_passages(texts, {})).message,
            "tokenizer produced an empty encoding");

  write("model.onnx", "no graph");
  EXPECT_THAT(error_of(load()), StartsWith("onnx: "));
  must(remove_file(dir / "model.onnx"));
  EXPECT_EQ(error_of(load()),
            fmt::format("onnx: File at `{}` does not exist", (dir / "model.onnx").string()));
  // The model file is still gone here, so this also shows that a bad tokenizer is reported ahead
  // of a missing model.
  write("tokenizer.json", "{");
  EXPECT_THAT(error_of(load()), StartsWith("tokenizer.json: "));
}

}  // namespace
}  // namespace dorsk::embed
