/*
 * Registers the commands of the library sync. The status is quick and can be asked for while a
 * sync or a deletion runs as a task.
 */
#include "commands/sync_commands.h"

namespace dorsk::commands {

void add_sync_commands(CommandTable& table, sync::LibrarySync& sync) {
  table.quick("library_sync_status", {}, [&] { return sync.status(); });
  table.task("library_sync_now", {}, [&] { return sync.sync_now(); });
  table.task("delete_library_note", {"id"},
             [&](const std::string& id, const std::stop_token& stop) {
               return sync.delete_library_note(id, stop);
             });
}

}  // namespace dorsk::commands
