/*
 * Registers the commands that list, choose, download and delete embedding models, with
 * `EmbeddingModels` doing the work. The handlers keep a reference to `models`, so it must outlive
 * the table.
 */
#include "commands/embedding_commands.h"

namespace dorsk::commands {

void add_embedding_commands(CommandTable& table, embedding::EmbeddingModels& models) {
  table.quick("list_embedding_models", {}, [&] { return models.list_embedding_models(); });
  table.quick("embedding_model", {}, [&] { return models.embedding_model(); });
  // In a lane, so that two choices sent in a row are applied in that order. A missing `id` is
  // passed on as none.
  table.task("set_embedding_model", Lane::EmbeddingModel, {"id"},
             [&](const std::optional<std::string>& id, const std::stop_token& stop) {
               return models.set_embedding_model(id, stop);
             });
  table.task("download_embedding_model", {"id"},
             [&](const std::string& id, const std::stop_token& stop) {
               return models.download_embedding_model(id, stop);
             });
  table.quick("delete_embedding_model", {"id"},
              [&](const std::string& id) { return models.delete_embedding_model(id); });
}

}  // namespace dorsk::commands
