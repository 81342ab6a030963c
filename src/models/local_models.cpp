#include "models/local_models.h"

#include "dorsk/base/log.h"
#include "dorsk/base/settings_file.h"
#include "models/progress_emitter.h"

namespace dorsk::models {
namespace {

CatalogSources sources_of(const Deployment& deployment) {
  return {deployment.hub_url, deployment.releases_url};
}

MachineProfile machine_of(const Deployment& deployment) {
  MachineProfile machine = detect_machine_profile();
  machine.memory_bytes = deployment.memory_bytes.value_or(machine.memory_bytes);
  return machine;
}

}  // namespace

LocalModels::LocalModels(const Path& data_dir, const Deployment& deployment,
                         std::shared_ptr<const Downloader> downloader, EventBus events)
    : store_{data_dir / "models", shared_model_catalog(sources_of(deployment)),
             std::move(downloader)},
      speech_models_(local_model_catalog(sources_of(deployment))),
      machine_(machine_of(deployment)),
      clock_(deployment.clock),
      events_(std::move(events)),
      active_model_path_(data_dir / "active-model"),
      active_model_(restore_active_model()) {}

std::string LocalModels::restore_active_model() const {
  const auto chosen = read_text_setting(active_model_path_);
  if (chosen && is_model_installed(store_.models_dir, *chosen)) return *chosen;
  for (const CatalogModel& model : speech_models_) {
    if (is_model_installed(store_.models_dir, model.id)) return model.id;
  }
  return default_model_id(machine_.tier, speech_models_);
}

Result<> LocalModels::download_model(const std::string& id, const std::stop_token& stop) const {
  ProgressEmitter emitter(events_, *clock_, id);
  const auto report = std::bind_front(&ProgressEmitter::report, &emitter);
  TRY(install_model(store_, id, report, stop).map_error(format_core_error));
  return {};
}

Result<> LocalModels::select_model(const std::string& id) {
  if (!find_model(store_.catalogue, id)) return fail("unknown model");
  if (const auto saved = write_file_atomically(active_model_path_, id); !saved) {
    kAppLog.warn("dorsk: could not persist the active model: {}", saved.error().message());
  }
  active_model_.set(id);
  return {};
}

Result<> LocalModels::remove_model(const std::string& id) {
  const CatalogModel* model = find_model(store_.catalogue, id);
  if (!model) return fail("only downloaded catalog models can be deleted");
  if (model->files.empty()) return fail("this model has no files to delete");
  TRY(remove_installed_model(store_.models_dir, id).map_error(format_core_error));
  if (auto active = active_model_.lock(); *active == id) {
    active->reset();
    (void)remove_file(active_model_path_);
  }
  return {};
}

Result<ResolvedModel> LocalModels::resolve_selected_model(const std::string& id) const {
  const CatalogModel* model = find_model(store_.catalogue, id);
  if (!model) return fail("selected model is not in the catalog");
  if (model->files.empty()) {
    TRY(install_model(store_, id, [](std::uint64_t, std::uint64_t) {
        }).map_error(format_core_error));
  }
  const auto dir = installed_model_dir(store_.models_dir, id);
  if (!dir) return fail("model '{}' is not downloaded yet", id);
  return ResolvedModel{*model, *dir};
}

Result<ResolvedModel> LocalModels::resolve_active_model() const {
  const auto id = active_model();
  if (!id) return fail("no model selected");
  return resolve_selected_model(*id);
}

}  // namespace dorsk::models
