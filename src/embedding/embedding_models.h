#pragma once

#include "dorsk/embed/embedders.h"
#include "embedding/model_download.h"
#include "embedding/turns.h"
#include "notes/backfill.h"
#include "providers/cloud_providers.h"

namespace dorsk::embedding {

struct EmbeddingModelInfo {
  std::string_view id;
  std::string_view label;
  std::size_t dim = 0;
  std::uint64_t size_mb = 0;
  std::string_view group;
  bool ready = false;
  std::optional<std::string_view> provider;  ///< None for a local model.
  bool active = false;
};

Json to_json(const EmbeddingModelInfo& info);

/// The models that let notes be found by meaning, and the user's choice among them. Safe to call
/// from any thread.
class EmbeddingModels {
 public:
  /// Restores the choice from the data folder; `start` loads the model.
  EmbeddingModels(const Path& data_dir, ModelDownload download,
                  const providers::CloudProviders& providers, library::SharedLibrary& library,
                  notes::EmbeddingBackfill& backfill);

  /// Attaches the chosen model to the library in the background. A failure is only logged.
  void start();

  std::vector<EmbeddingModelInfo> list_embedding_models() const;
  std::optional<std::string> embedding_model() const { return active_.get(); }

  /// Embeds every note anew before it answers, and changes nothing when that fails. None turns
  /// indexing off.
  Result<> set_embedding_model(const std::optional<std::string>& id, const std::stop_token& stop);
  Result<> download_embedding_model(const std::string& id, const std::stop_token& stop);
  /// First stops a download or an activation of that model. Deleting the active model turns
  /// indexing off.
  Result<> delete_embedding_model(const std::string& id);

 private:
  using Choice = std::optional<std::string>;

  Choice saved_choice() const;
  Result<embed::SharedEmbedder> load_text_embedder(const std::string& id) const;
  Result<> restore_embedding_model(const std::string& id, const std::stop_token& stop);
  Result<> activate(const std::string& id, const std::stop_token& stop);
  void deactivate(const std::string& id);

  const Path choice_path_;
  const Path models_dir_;
  const ModelDownload download_;
  const providers::CloudProviders& providers_;
  library::SharedLibrary& library_;
  notes::EmbeddingBackfill& backfill_;

  // Taken in this order: the turn to change the choice, a model's turn, `active_`, the library.
  Turns choice_turns_;
  Turns model_turns_;
  Guarded<Choice> active_;
  Thread loader_;
};

}  // namespace dorsk::embedding
