/*
 * Binds the update commands to the updater's state, all in the same lane, and asks for a restart
 * once an install has succeeded.
 */
#include "commands/update_commands.h"

namespace dorsk::commands {

// The handlers capture `updates` and `exit` by reference, so both must outlive the table.
void add_update_commands(CommandTable& table, updater::UpdateState& updates,
                         shell::ExitRequest& exit) {
  table.task("update_check", Lane::Update, {},
             [&](const std::stop_token& stop) { return updates.update_check(stop); });
  table.task("update_download", Lane::Update, {},
             [&](const std::stop_token& stop) { return updates.update_download(stop); });
  table.task("update_install", Lane::Update, {"version"}, [&](const std::string& version) {
    Result<> installed = updates.update_install(version);
    // A failed install requests no restart and only returns its error.
    if (installed) exit.request_restart();
    return installed;
  });
  table.quick("update_install_on_exit", Lane::Update, {"version"},
              [&](const std::string& version) { return updates.update_install_on_exit(version); });
}

}  // namespace dorsk::commands
