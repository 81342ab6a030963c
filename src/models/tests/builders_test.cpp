#include "dorsk/testing/assets.h"
#include "dorsk/testing/testing.h"
#include "models/custom_model.h"
#include "models/engine_builder.h"
#include "models/stage_builder.h"

namespace dorsk::models {
namespace {

using namespace testing;
using ::testing::HasSubstr;

ResolvedModel described(ModelFamily family, std::vector<std::string> names, Path dir = {}) {
  ResolvedModel resolved{.model = {.id = "some-model", .family = family}, .dir = std::move(dir)};
  for (std::string& name : names) resolved.model.files.push_back({.name = std::move(name)});
  return resolved;
}

/// The tiny Whisper for the toolkit under other names, in `dir`.
Path whisper_as(const TempDir& dir, const std::vector<std::string>& names) {
  const std::vector<std::string> roles{"encoder.onnx", "decoder.onnx", "tokens.txt"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    create_symlink(asset("toolkit/whisper/tiny-" + roles[i]), dir / names[i]);
  }
  return dir.path();
}

std::string build_error(const ResolvedModel& resolved, const std::string& language = "en") {
  return format_core_error(error_of(build_offline_engine(resolved, language)));
}

TEST(BuildOfflineEngine, NamesTheFileThatAModelLacks) {
  using enum ModelFamily;
  const std::vector<std::tuple<ModelFamily, std::vector<std::string>, std::string>> cases{
      {Whisper, {"decoder.onnx", "tokens.txt"}, "model: whisper model has no encoder"},
      {Whisper, {"encoder.onnx", "tokens.txt"}, "model: whisper model has no decoder"},
      {Whisper,
       {"encoder.onnx", "decoder.onnx", "large-v3-tokens.text"},
       "model: whisper model has no tokens file"},
      {Whisper,
       {"encoder.onnx", "decoder.onnx", "tokens.txt.part"},
       "model: whisper model has no tokens file"},
      {WhisperCpp, {"ggml-tiny.bin.part"}, "model: whisper.cpp model has no .bin file"},
      {SenseVoice, {"tokens.txt"}, "model: model descriptor has no .onnx file"},
      {SenseVoice, {"model.onnx"}, "model: sense voice model has no tokens file"},
      {Paraformer, {"tokens.txt", "model.onnx_data"}, "model: paraformer model has no .onnx file"},
      {Paraformer, {"model.onnx"}, "model: paraformer model has no tokens file"},
      {Parakeet,
       {"decoder.onnx", "joiner.onnx", "tokens.txt"},
       "model: parakeet model has no encoder"},
      {Parakeet,
       {"encoder.onnx", "joiner.onnx", "tokens.txt"},
       "model: parakeet model has no decoder"},
      {Parakeet,
       {"encoder.onnx", "decoder.onnx", "tokens.txt"},
       "model: parakeet model has no joiner"},
      {Parakeet,
       {"encoder.onnx", "decoder.onnx", "joiner.onnx"},
       "model: parakeet model has no tokens file"},
      {StreamingTransducer,
       {"encoder.onnx"},
       "engine: no engine for model family StreamingTransducer yet"},
      {AppleSpeech, {}, "engine: no engine for model family AppleSpeech yet"},
      {Diarization,
       {"segmentation.onnx", "embedding.onnx"},
       "engine: no engine for model family Diarization yet"},
  };
  for (const auto& [family, names, error] : cases) {
    EXPECT_EQ(build_error(described(family, names)), error);
  }
}

TEST(BuildOfflineEngine, GivesTheToolkitWhisperMandarinForCantoneseUnlessTheModelIsLargeV3) {
  const TempDir dir;
  ResolvedModel resolved =
      described(ModelFamily::Whisper,
                {"large-v3-encoder.int8.onnx", "large-v3-decoder.int8.onnx", "large-v3-tokens.txt"},
                whisper_as(dir, {"large-v3-encoder.int8.onnx", "large-v3-decoder.int8.onnx",
                                 "large-v3-tokens.txt"}));
  // The tiny model knows Mandarin but not Cantonese, which shows what the engine was given.
  resolved.model.id = "whisper-medium";
  EXPECT_TRUE(build_offline_engine(resolved, "yue"));
  resolved.model.id = "whisper-large-v3";
  EXPECT_EQ(build_error(resolved, "yue"), "engine: whisper init: unknown language yue");
  EXPECT_TRUE(build_offline_engine(resolved, "zh"));
}

TEST(BuildOfflineEngine, TakesTheFilesOfAnImportedModelByTheirOrder) {
  // Named as if the other way round: only their order says which is which.
  const std::vector<std::string> names{"x-decoder.onnx", "x-encoder.onnx", "vocabulary.txt"};
  const TempDir dir;
  ResolvedModel resolved = described(ModelFamily::Whisper, names, whisper_as(dir, names));
  resolved.imported = true;
  const auto engine = must(build_offline_engine(resolved, "en"));
  EXPECT_THAT(must(engine->transcribe(speech("budget"), kSpeechRate)).at(0).text,
              HasSubstr("budget"));

  resolved.imported = false;
  EXPECT_EQ(build_error(resolved), "model: whisper model has no tokens file");
}

TEST(CustomModelDescriptor, TheKindDecidesFamilyLanguagesAndDescription) {
  const auto descriptor = [](std::string kind) {
    return custom_model_descriptor(
        {.id = "custom-a", .name = "A", .kind = std::move(kind), .files = {"a", "b"}});
  };
  const CatalogModel onnx = *descriptor("whisper-onnx");
  EXPECT_EQ(std::tie(onnx.id, onnx.label, onnx.family),
            std::tuple("custom-a", "A", ModelFamily::Whisper));
  EXPECT_EQ(onnx.description, "Imported custom ONNX speech model.");
  EXPECT_EQ(onnx.files.size(), 2U);
  EXPECT_EQ(onnx.files[1].name, "b");
  EXPECT_EQ(onnx.total_size(), 0U);

  const CatalogModel ggml = *descriptor("whisper-cpp");
  EXPECT_EQ(std::tie(ggml.family, ggml.description),
            std::tuple(ModelFamily::WhisperCpp, "Imported custom model."));
  EXPECT_THAT(descriptor("sense-voice-onnx")->languages,
              ::testing::ElementsAre("yue", "zh", "en", "ja", "ko"));
  EXPECT_THAT(descriptor("paraformer-onnx")->languages, ::testing::ElementsAre("zh", "en"));
  EXPECT_EQ(descriptor("parakeet-onnx")->family, ModelFamily::Parakeet);
  for (const char* unknown : {"WHISPER-CPP", "", "-onnx", "whisper-onnx "}) {
    EXPECT_FALSE(descriptor(unknown)) << unknown;
  }
}

TEST(BuildDenoiser, SaysWhyItLeavesTheAudioAlone) {
  const TempDir dir;
  must(write_file(dir / "gtcrn_simple.onnx", "damaged"));
  const std::vector<std::tuple<std::string, std::optional<Path>, std::string>> cases{
      {"denoise-gtcrn", std::nullopt, ""},
      {"", std::nullopt, "dorsk: unknown denoiser '', leaving audio untouched"},
      {"RNNoise", dir.path(), "dorsk: unknown denoiser 'RNNoise', leaving audio untouched"},
      {"denoise-gtcrn", dir.path(), "dorsk: GTCRN denoiser load failed (engine: gtcrn: failed"},
  };
  for (const auto& [id, model_dir, warning] : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(build_denoiser(id, model_dir), nullptr);
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (warning.empty()) {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_THAT(said, HasSubstr(warning));
    }
  }
  EXPECT_NE(build_denoiser(kRnnoiseId, std::nullopt), nullptr);
  EXPECT_NE(build_denoiser("denoise-gtcrn", asset("toolkit/gtcrn/gtcrn_simple.onnx").parent_path()),
            nullptr);
}

}  // namespace
}  // namespace dorsk::models
