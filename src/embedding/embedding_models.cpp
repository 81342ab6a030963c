/*
 * Keeps the chosen embedding model, the model files and the embedder attached to the library in
 * step. The saved choice is read at construction and loaded in the background by `start`; later
 * changes re-embed the library first and record the choice afterwards. `choice_turns_` puts
 * restores and changes of the choice in a line, while `model_turns_` separates work on one model
 * and lets a deletion interrupt it. Where `active_` and the library are both locked, `active_`
 * comes first.
 */
#include "embedding/embedding_models.h"

#include "dorsk/base/log.h"
#include "dorsk/base/settings_file.h"
#include "dorsk/library/indexing.h"

namespace dorsk::embedding {
namespace {

using embed::embedding_model_ready;
using embed::find_cloud_embedding_model;
using embed::find_local_embedding_model;

Failure<std::string> unknown_model(std::string_view id) {
  return fail("unknown embedding model: {}", id);
}

}  // namespace

Json to_json(const EmbeddingModelInfo& info) {
  // `installed` is about files on this machine, so a cloud model with a key is ready but not
  // installed.
  return Json::object({{"id", info.id},
                       {"label", info.label},
                       {"dim", info.dim},
                       {"sizeMb", info.size_mb},
                       {"kind", info.provider ? "cloud" : "local"},
                       {"group", info.group},
                       {"installed", info.ready && !info.provider},
                       {"ready", info.ready},
                       {"provider", info.provider},
                       {"active", info.active}});
}

// `saved_choice` runs while `active_` is being initialised and reads both paths, so they must stay
// declared before it.
EmbeddingModels::EmbeddingModels(const Path& data_dir, ModelDownload download,
                                 const providers::CloudProviders& providers,
                                 library::SharedLibrary& library,
                                 notes::EmbeddingBackfill& backfill)
    : choice_path_(data_dir / "embed-model"),
      models_dir_(data_dir / "embed-models"),
      download_(std::move(download)),
      providers_(providers),
      library_(library),
      backfill_(backfill),
      active_(saved_choice(), PoisonText{"embed_model lock poisoned"}) {
  (void)create_folder(models_dir_);
}

EmbeddingModels::Choice EmbeddingModels::saved_choice() const {
  const std::string id = read_text_setting(choice_path_).value_or("");
  const auto* local = find_local_embedding_model(id);
  // A local model needs its files; a cloud model is accepted by its id alone, without looking for
  // a key.
  const bool usable = local ? embedding_model_ready(models_dir_, *local)
                            : find_cloud_embedding_model(id) != nullptr;
  return usable ? Choice(id) : std::nullopt;
}

void EmbeddingModels::start() {
  const Choice id = embedding_model();
  if (!id) return;
  // The id is copied, as the choice may change while the model loads. After a failure the choice
  // stands, with no embedder attached by this thread.
  loader_ = Thread("embed-loader", [this, id = *id](std::stop_token stop) {
    if (const auto restored = restore_embedding_model(id, stop); !restored) {
      kAppLog.warn("restoring embedding model {} failed: {}", id, restored.error());
    }
  });
}

std::vector<EmbeddingModelInfo> EmbeddingModels::list_embedding_models() const {
  // Read once for the whole list, so a change meanwhile cannot mark two rows as active.
  const Choice active = embedding_model();
  std::vector<EmbeddingModelInfo> rows;
  for (const auto& model : embed::local_embedding_models()) {
    rows.push_back({model.id, model.label, model.dim, model.size_mb, model.group,
                    embedding_model_ready(models_dir_, model), std::nullopt, active == model.id});
  }
  for (const auto& model : embed::cloud_embedding_models()) {
    // For a cloud model, ready means that its provider has a key.
    const bool has_key = providers_.cloud_key_for_provider(std::string(model.provider)).has_value();
    rows.push_back({model.id, model.label, model.dim, 0, model.vendor, has_key, model.provider,
                    active == model.id});
  }
  return rows;
}

Result<> EmbeddingModels::set_embedding_model(const Choice& id, const std::stop_token& stop) {
  // The key is the same for each change and for the restore at start, so they run one after
  // another. `activate` relies on this turn being held.
  const auto turn = TRY(choice_turns_.wait({}, stop));
  if (id) return activate(*id, stop);
  if (const Choice active = embedding_model()) deactivate(*active);
  (void)remove_file(choice_path_);  // It may name a model that could not be restored.
  return {};
}

Result<> EmbeddingModels::download_embedding_model(const std::string& id,
                                                   const std::stop_token& stop) {
  const auto* model = find_local_embedding_model(id);
  if (!model) return unknown_model(id);
  const auto turn = TRY(model_turns_.wait(id, stop));
  // Uses the turn's own token, through which `delete_embedding_model` stops the download when it
  // seizes the turn.
  return download_.run(*model, models_dir_ / id, turn->stop_token());
}

Result<> EmbeddingModels::delete_embedding_model(const std::string& id) {
  const bool is_local = find_local_embedding_model(id) != nullptr;
  if (!is_local && !find_cloud_embedding_model(id)) return unknown_model(id);
  const auto turn = model_turns_.seize(id);
  // If the files cannot be removed, this returns early and the model stays active. A cloud model
  // has no files here, so deleting it only deactivates it.
  if (is_local) TRY(remove_tree(models_dir_ / id).map_error(format_core_error));
  deactivate(id);
  return {};
}

Result<embed::SharedEmbedder> EmbeddingModels::load_text_embedder(const std::string& id) const {
  if (const auto* local = find_local_embedding_model(id)) {
    return load_ort_embedder(*local, models_dir_ / id);
  }
  const auto* cloud = find_cloud_embedding_model(id);
  if (!cloud) return unknown_model(id);
  // The address and the key are looked up at each load, so a provider that cannot be resolved
  // fails here.
  const providers::LlmTarget target =
      TRY(providers_.resolve_llm_provider(std::string(cloud->provider)));
  return create_cloud_embedder(*cloud, target.provider.base_url, target.api_key,
                               providers_.network().http);
}

Result<> EmbeddingModels::restore_embedding_model(const std::string& id,
                                                  const std::stop_token& stop) {
  const auto turn = TRY(choice_turns_.wait({}, stop));
  // Loaded before `active_` is locked, so that reading the choice does not wait for it.
  embed::SharedEmbedder embedder = TRY(load_text_embedder(id));
  // Held until the embedder is attached, so that a deactivation cannot slip in between the check
  // and the attachment.
  const auto active = active_.lock();
  if (*active != id) return {};  // The user has chosen otherwise meanwhile.
  TRY(library_.lock()
          ->attach_embedder(std::move(embedder))
          .map_error(library::library_error_message));
  backfill_.request();
  return {};
}

Result<> EmbeddingModels::activate(const std::string& id, const std::stop_token& stop) {
  const auto* local = find_local_embedding_model(id);
  if (local && !embedding_model_ready(models_dir_, *local)) {
    return fail("embedding model not downloaded: {}", id);
  }
  const auto turn = TRY(model_turns_.wait(id, stop));
  // The new embedder comes into use here, before the choice is recorded. On failure `active_` and
  // the saved file still name the previous model.
  const auto indexed = reindex_library(library_, TRY(load_text_embedder(id)), turn->stop_token());
  if (!indexed) {
    return fail("indexing notes with {} failed: {}", id, library_error_message(indexed.error()));
  }
  backfill_.request();

  // The model's turn is still held, so a deletion that seizes it gets to `deactivate` after the
  // choice is recorded, not before.
  const auto active = active_.lock();
  *active = id;
  if (const auto saved = write_file_atomically(choice_path_, id); !saved) {
    kAppLog.warn("dorsk: could not persist the embedding model: {}", saved.error().message());
    // The next start must not go back to the previous model, which may send notes to the cloud.
    (void)remove_file(choice_path_);
  }
  return {};
}

/// Does nothing unless `id` is the active model. The stored vectors stay.
void EmbeddingModels::deactivate(const std::string& id) {
  // Declared before both locks and so destroyed after them.
  embed::SharedEmbedder detached;  // Unloaded outside the locks.
  const auto active = active_.lock();
  if (*active != id) return;
  // An activation that is just finishing may have attached its own model already.
  if (const auto store = library_.lock();
      store->embedder() && store->embedder()->model_id() == id) {
    // If A is deleted while a switch to B is finishing, `active_` may still say A when the library
    // already has B. The ids then differ, and B stays attached.
    detached = store->detach_embedder();
  }
  (void)remove_file(choice_path_);
  active->reset();
}

}  // namespace dorsk::embedding
