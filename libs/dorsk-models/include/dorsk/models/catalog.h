#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dorsk::models {

enum class ModelFamily : std::uint8_t {
  Whisper,  ///< For the speech toolkit.
  WhisperCpp,
  StreamingTransducer,
  SenseVoice,
  Paraformer,
  Parakeet,
  AppleSpeech,  ///< The on-device recogniser; it has no files.
  Diarization,
  Denoise,
};

/// The enumerator's name, as the front end sees it.
std::string_view family_name(ModelFamily family);

enum class ModelPrecision : std::uint8_t { Fp32, Full, Int8, Q5, Other };

struct ModelFile {
  std::string name;  ///< Inside the model's folder.
  std::string url;
  std::string sha256;            ///< Hexadecimal; empty when only the size is checked.
  std::uint64_t size_bytes = 0;  ///< A floor.
};

struct CatalogModel {
  std::string id;  ///< Also the name of the model's folder.
  std::string label;
  std::vector<ModelFile> files;
  std::vector<std::string> languages;
  std::string description;
  ModelPrecision precision = ModelPrecision::Other;
  ModelFamily family = ModelFamily::WhisperCpp;

  std::uint64_t total_size() const;
};

/// Where model files are published; neither address ends in "/".
struct CatalogSources {
  std::string hub_url;
  std::string releases_url;  ///< The code-hosting site of the speech toolkit's releases.
};

std::string hub_file_url(std::string_view hub_url, std::string_view repository,
                         std::string_view file);

std::vector<std::string> whisper_languages();

/// The speech recognisers.
std::vector<CatalogModel> local_model_catalog(const CatalogSources& sources);
/// The speech recognisers, then the speaker models, then the denoiser.
std::vector<CatalogModel> shared_model_catalog(const CatalogSources& sources);

/// nullptr when no row has that id.
const CatalogModel* find_model(std::span<const CatalogModel> catalogue, std::string_view id);

}  // namespace dorsk::models
