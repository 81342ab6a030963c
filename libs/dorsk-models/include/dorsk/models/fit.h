#pragma once

#include <optional>

#include "dorsk/models/catalog.h"

// Which models suit a machine.

namespace dorsk::models {

struct MachineProfile {
  std::uint64_t memory_bytes = 0;
  /// Where whisper.cpp cannot run, which also serves on-device speech. Never detected on Linux.
  bool unsupported_platform = false;
  /// 0 runs Whisper on the processor, where the large models cannot keep up with live speech;
  /// 1 to 4 are the classes of chips that run it on their GPU.
  std::uint8_t tier = 0;
};

MachineProfile detect_machine_profile();

/// The tier of a chip with a GPU, from its brand text.
std::uint8_t chip_tier(std::string_view brand);

struct FitVerdict {
  enum class Kind { Ready, Heavy, Blocked };

  Kind kind = Kind::Ready;
  std::optional<std::string> reason;
};

FitVerdict model_fit(const CatalogModel& model, const MachineProfile& machine);

/// `wanted` if the catalogue has it or is empty; otherwise its first row's id.
std::string resolve_catalog_id(std::string_view wanted, std::span<const CatalogModel> catalogue);

/// Also the model recommended for live sessions.
std::string default_model_id(std::uint8_t tier, std::span<const CatalogModel> catalogue);
std::string recommended_file_model_id(std::uint8_t tier, std::span<const CatalogModel> catalogue);

}  // namespace dorsk::models
