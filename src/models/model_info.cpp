/*
 * Builds a row for a catalogue model or an imported one, and writes rows out as JSON. Marks and a
 * fit that nobody sets keep their defaults, as in the rows of `LocalModels::list_family`.
 */
#include "models/model_info.h"

#include "dorsk/models/coreml.h"

namespace dorsk::models {
namespace {

std::string_view fit_name(FitVerdict::Kind kind) {
  switch (kind) {
    case FitVerdict::Kind::Ready: return "ready";
    case FitVerdict::Kind::Heavy: return "heavy";
    case FitVerdict::Kind::Blocked: break;
  }
  // Stands outside the switch so that each path returns a value, while the compiler can still warn
  // of a kind that has no case.
  return "blocked";
}

}  // namespace

// A `coremlSizeBytes` of 0 goes with `coremlAvailable` being false. `deletable` does not depend on
// the fit, so the files of a blocked model can still be deleted although it shows as not
// installed.
Json to_json(const ModelInfo& info) {
  return Json::object({{"id", info.model.id},
                       {"name", info.model.label},
                       {"sizeBytes", info.size_bytes},
                       {"languages", info.model.languages},
                       {"description", info.model.description},
                       {"installed", info.installed && info.fit.kind != FitVerdict::Kind::Blocked},
                       {"active", info.active},
                       {"family", family_name(info.model.family)},
                       {"recommendedLive", info.recommended_live},
                       {"recommendedFile", info.recommended_file},
                       {"coremlAvailable", info.coreml_size_bytes.has_value()},
                       {"coremlInstalled", info.coreml_installed},
                       {"coremlSizeBytes", info.coreml_size_bytes.value_or(0)},
                       {"fit", fit_name(info.fit.kind)},
                       {"fitReason", info.fit.reason},
                       {"deletable", info.deletable}});
}

ModelInfo model_info_for(const CatalogModel& model, const Path& models_dir) {
  // A model without files counts as installed but not as downloaded, so it is not deletable;
  // `remove_model` refuses it as well.
  const bool downloaded = !model.files.empty() && is_model_installed(models_dir, model.id);
  ModelInfo info{.model = model,
                 .size_bytes = model.total_size(),
                 .installed = downloaded || model.files.empty(),
                 .deletable = downloaded};
  if (const auto encoder = coreml_encoder_for(model)) {
    info.coreml_size_bytes = encoder->size_bytes;
    info.coreml_installed = is_folder(models_dir / model.id / encoder->dir_name);
  }
  return info;
}

std::optional<ModelInfo> custom_model_info(const CustomModel& model) {
  auto row = custom_model_descriptor(model);
  if (!row) return std::nullopt;
  // `deletable` stays false, in line with `remove_model`, which takes only catalogue models.
  return ModelInfo{.model = std::move(*row), .size_bytes = model.size_bytes, .installed = true};
}

}  // namespace dorsk::models
