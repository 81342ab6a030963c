/*
 * Joins the catalogue store, the imported models and the machine's profile into one view, and
 * keeps the id of the active model in memory and in a file. Lookups by id try the catalogue first
 * and the imported models second. Listing collects what is on the disk and then marks the rows;
 * resolving turns an id into the descriptor and folder that the engine builder works from.
 * Downloads block their caller and report through a `ProgressEmitter`.
 */
#include "models/local_models.h"

#include "dorsk/base/log.h"
#include "dorsk/base/settings_file.h"
#include "dorsk/models/coreml.h"
#include "dorsk/speech/bridge.h"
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

// `active_model_` must stay declared last: `restore_active_model` reads the store, the speech
// models, the registry, the machine and the path, and members are initialised in the order of
// their declaration.
LocalModels::LocalModels(const Path& data_dir, const Deployment& deployment,
                         std::shared_ptr<const Downloader> downloader, EventBus events)
    : store_{data_dir / "models", shared_model_catalog(sources_of(deployment)),
             std::move(downloader)},
      speech_models_(local_model_catalog(sources_of(deployment))),
      custom_(data_dir / "custom-models"),
      machine_(machine_of(deployment)),
      clock_(deployment.clock),
      events_(std::move(events)),
      active_model_path_(data_dir / "active-model"),
      active_model_(restore_active_model()) {}

// A catalogue model without files is usable at once; an imported one needs both its entry and its
// folder.
bool LocalModels::is_usable(const std::string& id) const {
  const CatalogModel* model = find_model(store_.catalogue, id);
  if (!model) return custom_.find(id) && is_folder(custom_.dir_of(id));
  return model->files.empty() || is_model_installed(store_.models_dir, id);
}

// Falls back from the saved choice to the first installed speech model in catalogue order, and
// then to the default for the machine, which may not be installed yet. A fallback is not written
// to the file.
std::string LocalModels::restore_active_model() const {
  const auto chosen = read_text_setting(active_model_path_);
  if (chosen && is_usable(*chosen)) return *chosen;
  for (const CatalogModel& model : speech_models_) {
    if (is_model_installed(store_.models_dir, model.id)) return model.id;
  }
  return default_model_id(machine_.tier, speech_models_);
}

FitVerdict LocalModels::fit_of(const CatalogModel& model) const {
  // The speech bridge is asked only on a supported platform; elsewhere `model_fit` alone gives the
  // verdict.
  if (model.family == ModelFamily::AppleSpeech && !machine_.unsupported_platform &&
      !dorsk_applespeech_available()) {
    return {FitVerdict::Kind::Blocked, "On-device speech is not running"};
  }
  return model_fit(model, machine_);
}

std::vector<ModelInfo> LocalModels::list_models() const {
  std::vector<ModelInfo> rows;
  rows.reserve(speech_models_.size());
  for (const CatalogModel& model : speech_models_) {
    rows.push_back(model_info_for(model, store_.models_dir));
  }
  for (const CustomModel& model : custom_.list()) {
    if (auto row = custom_model_info(model)) rows.push_back(std::move(*row));
  }
  // Read once, so that all rows are compared with the same choice. If nothing is selected, no row
  // is active.
  const auto active = active_model();
  const std::string for_live = default_model_id(machine_.tier, speech_models_);
  const std::string for_files = recommended_file_model_id(machine_.tier, speech_models_);
  for (ModelInfo& row : rows) {
    row.active = row.model.id == active;
    row.recommended_live = row.model.id == for_live;
    row.recommended_file = row.model.id == for_files;
    row.fit = fit_of(row.model);
  }
  return rows;
}

std::vector<ModelInfo> LocalModels::list_family(ModelFamily family) const {
  std::vector<ModelInfo> rows;
  for (const CatalogModel& model : store_.catalogue) {
    if (model.family == family) rows.push_back(model_info_for(model, store_.models_dir));
  }
  return rows;
}

Result<> LocalModels::download_model(const std::string& id, const std::stop_token& stop) const {
  ProgressEmitter emitter(events_, *clock_, id);
  // Holds a plain pointer to the local emitter, so it must not be called after this method
  // returns.
  const auto report = std::bind_front(&ProgressEmitter::report, &emitter);
  TRY(install_model(store_, id, report, stop).map_error(format_core_error));
  return {};
}

Result<> LocalModels::download_coreml(const std::string& id, const std::stop_token& stop) const {
  const CatalogModel* model = find_model(store_.catalogue, id);
  const auto encoder = model ? coreml_encoder_for(*model) : std::nullopt;
  if (!encoder) return fail("no Core ML encoder for {}", id);
  // The prefix keeps these events apart from those of `download_model` for the same id.
  ProgressEmitter emitter(events_, *clock_, "coreml:" + id);
  const auto report = std::bind_front(&ProgressEmitter::report, &emitter);
  return install_coreml_encoder(store_, id, *encoder, report, stop).map_error(format_core_error);
}

Result<ModelInfo> LocalModels::import_custom_model_file(const Path& path,
                                                        const std::stop_token& stop) {
  const FoundModel found = TRY(inspect_model_file(path));
  const auto info = custom_model_info(TRY(custom_.register_custom_model(found, stop)));
  if (!info) return fail("could not register the model");
  return *info;
}

Result<> LocalModels::select_model(const std::string& id) {
  if (!find_model(store_.catalogue, id) && !custom_.find(id)) return fail("unknown model");
  // A choice that cannot be saved still holds for this run.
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
  // The files go first: if that fails, the choice stays as it is. Once the active model is gone
  // nothing is selected, and `resolve_active_model` fails until another is chosen.
  TRY(remove_installed_model(store_.models_dir, id).map_error(format_core_error));
  // One lock covers the comparison and the reset, so that another thread's new choice cannot slip
  // in between and be wiped from memory.
  if (auto active = active_model_.lock(); *active == id) {
    active->reset();
    (void)remove_file(active_model_path_);
  }
  return {};
}

Result<ResolvedModel> LocalModels::resolve_selected_model(const std::string& id) const {
  const CatalogModel* model = find_model(store_.catalogue, id);
  if (!model) return resolve_custom_model(id);
  // A model without files has nothing to fetch, so it is installed here on demand, without
  // progress events, before its folder is looked up.
  if (model->files.empty()) {
    TRY(install_model(store_, id, [](std::uint64_t, std::uint64_t) {
        }).map_error(format_core_error));
  }
  const auto dir = installed_model_dir(store_.models_dir, id);
  if (!dir) return fail("model '{}' is not downloaded yet", id);
  return ResolvedModel{*model, *dir};
}

Result<ResolvedModel> LocalModels::resolve_custom_model(const std::string& id) const {
  const auto custom = custom_.find(id);
  if (!custom) return fail("selected model is not in the catalog");
  auto model = custom_model_descriptor(*custom);
  if (!model) return fail("custom model has an unknown kind");
  // `imported` makes the engine builder pick the files by position instead of by name.
  return ResolvedModel{.model = std::move(*model), .dir = custom_.dir_of(id), .imported = true};
}

Result<ResolvedModel> LocalModels::resolve_active_model() const {
  const auto id = active_model();
  if (!id) return fail("no model selected");
  return resolve_selected_model(*id);
}

}  // namespace dorsk::models
