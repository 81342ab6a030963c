#pragma once

#include "dorsk/models/store.h"

// On Apple's chips whisper.cpp can run a model's encoder on the Neural Engine, given a compiled
// copy of it beside the model file. A model works without one.

namespace dorsk::models {

struct CoreMlEncoder {
  std::string url;       ///< Of its ZIP archive.
  std::string dir_name;  ///< Inside the model's folder.
  std::uint64_t size_bytes = 0;
};

std::optional<CoreMlEncoder> coreml_encoder_for(const CatalogModel& model);

/// Downloads and unpacks the encoder of the installed model `id`. The encoder's folder appears
/// whole or not at all. A broken download is resumed by the next call, a damaged one is discarded.
CoreResult<> install_coreml_encoder(const ModelStore& store, std::string_view id,
                                    const CoreMlEncoder& encoder, const InstallProgress& progress,
                                    const std::stop_token& stop = {});

}  // namespace dorsk::models
