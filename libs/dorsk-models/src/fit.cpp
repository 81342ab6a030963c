#include "dorsk/models/fit.h"

#include <fmt/core.h>

#include <array>

#include "dorsk/base/text.h"
#include "dorsk/platform/machine.h"

namespace dorsk::models {
namespace {

struct TierModels {
  std::string_view live;
  std::string_view file;
};

TierModels models_of_tier(std::uint8_t tier) {
  constexpr std::array<TierModels, 5> kByTier = {{
      {"sense-voice", "whisper-large-v3"},
      {"whisper-large-v3-turbo-q5", "whisper-large-v3-turbo-q8"},
      {"whisper-large-v3-turbo-q8", "whisper-large-v3-gpu"},
      {"whisper-large-v3-turbo-q8", "whisper-large-v3-gpu"},
      {"whisper-large-v3-gpu", "whisper-large-v3-gpu"},
  }};
  return kByTier[std::min<std::size_t>(tier, kByTier.size() - 1)];
}

}  // namespace

MachineProfile detect_machine_profile() {
  constexpr std::uint64_t kAssumedMemory = std::uint64_t{16} << 30;
  const std::uint64_t memory = platform::physical_memory_bytes();
  return {.memory_bytes = memory > 0 ? memory : kAssumedMemory};
}

std::uint8_t chip_tier(std::string_view brand) {
  if (contains(brand, "Ultra")) return 4;
  if (contains(brand, "Max")) return 3;
  return contains(brand, "Pro") ? 2 : 1;
}

FitVerdict model_fit(const CatalogModel& model, const MachineProfile& machine) {
  using Kind = FitVerdict::Kind;
  if (machine.unsupported_platform) {
    if (model.family == ModelFamily::WhisperCpp) {
      return {Kind::Blocked, "whisper.cpp does not run on this system"};
    }
    if (model.family == ModelFamily::AppleSpeech) {
      return {Kind::Blocked, "Needs a local Whisper model, which does not run on this system"};
    }
  }
  constexpr std::uint64_t kMemoryPerModelByte = 6;
  if (model.total_size() <= machine.memory_bytes / kMemoryPerModelByte) return {};
  return {Kind::Heavy,
          fmt::format("Large for {} GB RAM — may run slowly", machine.memory_bytes >> 30)};
}

std::string resolve_catalog_id(std::string_view wanted, std::span<const CatalogModel> catalogue) {
  if (catalogue.empty() || find_model(catalogue, wanted)) return std::string(wanted);
  return catalogue.front().id;
}

std::string default_model_id(std::uint8_t tier, std::span<const CatalogModel> catalogue) {
  return resolve_catalog_id(models_of_tier(tier).live, catalogue);
}

std::string recommended_file_model_id(std::uint8_t tier, std::span<const CatalogModel> catalogue) {
  return resolve_catalog_id(models_of_tier(tier).file, catalogue);
}

}  // namespace dorsk::models
