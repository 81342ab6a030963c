/*
 * Registers the commands for local models and for the settings of their downloads. Listing,
 * selecting and removing are quick; downloads and the import are tasks with a stop token, so they
 * hold up no other request and can end at exit.
 */
#include "commands/model_commands.h"

namespace dorsk::commands {

void add_model_commands(CommandTable& table, models::LocalModels& models,
                        models::DownloadPreferences& downloads) {
  table.quick("list_models", {}, [&] { return models.list_models(); });
  table.quick("list_diarization_models", {},
              [&] { return models.list_family(models::ModelFamily::Diarization); });
  table.quick("list_denoise_models", {},
              [&] { return models.list_family(models::ModelFamily::Denoise); });

  // Has no lane: a download of one model does not wait for that of another, and two requests for
  // the same `id` may run side by side.
  table.task("download_model", {"id"}, [&](const std::string& id, const std::stop_token& stop) {
    return models.download_model(id, stop);
  });
  table.task("download_coreml", {"id"}, [&](const std::string& id, const std::stop_token& stop) {
    return models.download_coreml(id, stop);
  });
  // A panic in the import is dealt with here under a message of its own, not left to the
  // dispatcher's general answer.
  table.task("import_custom_model", {"path"},
             [&](const std::string& path, const std::stop_token& stop) {
               return catch_task_panic("model import worker failed",
                                       [&] { return models.import_custom_model_file(path, stop); });
             });
  table.quick("select_model", {"id"},
              [&](const std::string& id) { return models.select_model(id); });
  table.quick("remove_model", {"id"},
              [&](const std::string& id) { return models.remove_model(id); });

  table.quick("get_download_settings", {}, [&] { return downloads.get_download_settings(); });
  // A proxy's password goes into the keychain, which may ask the user to unlock it.
  table.task("set_download_settings", Lane::DownloadSettings, {"settings"},
             [&](models::DownloadSettingsDto settings) {
               return downloads.set_download_settings(std::move(settings));
             });
}

}  // namespace dorsk::commands
