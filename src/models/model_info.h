#pragma once

#include "dorsk/base/file.h"
#include "dorsk/models/fit.h"
#include "models/custom_model.h"

namespace dorsk::models {

/// A model as the front end lists it.
struct ModelInfo {
  CatalogModel model;
  std::uint64_t size_bytes = 0;
  bool installed = false;  ///< Shown as false all the same where the fit is `Blocked`.
  bool deletable = false;
  bool active = false;
  bool recommended_live = false;
  bool recommended_file = false;
  std::optional<std::uint64_t> coreml_size_bytes;  ///< None without such an encoder.
  bool coreml_installed = false;
  FitVerdict fit;
};

Json to_json(const ModelInfo& info);

// These say what is on the disk; the marks and the fit are the caller's to set.

ModelInfo model_info_for(const CatalogModel& model, const Path& models_dir);
/// None when the model's kind is unknown.
std::optional<ModelInfo> custom_model_info(const CustomModel& model);

}  // namespace dorsk::models
