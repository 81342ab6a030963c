/*
 * Declares the registration of the local model and download settings commands; `models` and
 * `downloads` must outlive the table.
 */
#pragma once

#include "commands/command_table.h"
#include "models/download_preferences.h"
#include "models/local_models.h"

namespace dorsk::commands {

void add_model_commands(CommandTable& table, models::LocalModels& models,
                        models::DownloadPreferences& downloads);

}  // namespace dorsk::commands
