#pragma once

#include "deployment/deployment.h"
#include "dorsk/models/fit.h"
#include "dorsk/models/store.h"
#include "frontend/event_bus.h"
#include "models/custom_model_registry.h"
#include "models/model_info.h"
#include "models/resolved_model.h"

namespace dorsk::models {

/// The models on this machine and the user's choice among them. Safe to call from any thread.
class LocalModels {
 public:
  /// Restores the choice from the data folder.
  LocalModels(const Path& data_dir, const Deployment& deployment,
              std::shared_ptr<const Downloader> downloader, EventBus events);

  const ModelStore& store() const { return store_; }
  std::optional<std::string> active_model() const { return active_model_.get(); }

  /// The catalogue's speech models, then the imported ones.
  std::vector<ModelInfo> list_models() const;
  /// For the speaker models and the denoisers, which are neither selected nor recommended.
  std::vector<ModelInfo> list_family(ModelFamily family) const;

  // These block until all is installed; the downloads send progress events.
  Result<> download_model(const std::string& id, const std::stop_token& stop) const;
  Result<> download_coreml(const std::string& id, const std::stop_token& stop) const;
  Result<ModelInfo> import_custom_model_file(const Path& path, const std::stop_token& stop);

  /// The model need not be installed yet.
  Result<> select_model(const std::string& id);
  Result<> remove_model(const std::string& id);

  Result<ResolvedModel> resolve_selected_model(const std::string& id) const;
  Result<ResolvedModel> resolve_active_model() const;

 private:
  bool is_usable(const std::string& id) const;
  std::string restore_active_model() const;
  FitVerdict fit_of(const CatalogModel& model) const;
  Result<ResolvedModel> resolve_custom_model(const std::string& id) const;

  ModelStore store_;
  std::vector<CatalogModel> speech_models_;
  CustomModelRegistry custom_;
  MachineProfile machine_;
  std::shared_ptr<const Clock> clock_;
  EventBus events_;
  Path active_model_path_;
  Guarded<std::optional<std::string>> active_model_;
};

}  // namespace dorsk::models
