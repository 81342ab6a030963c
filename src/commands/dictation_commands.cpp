/*
 * Registers the dictation commands as quick ones without a lane, so they run on the dispatch
 * thread in the order sent: a status requested after a change is read once that change has
 * returned.
 */
#include "commands/dictation_commands.h"

namespace dorsk::commands {

void add_dictation_commands(CommandTable& table, dictation::Dictation& dictation) {
  table.quick("dictation_status", {}, [&] { return dictation.dictation_status(); });
  table.quick("set_dictation_enabled", {"enabled", "hotkey"},
              [&](bool enabled, const std::optional<std::string>& hotkey) {
                return dictation.set_dictation_enabled(enabled, hotkey);
              });
}

}  // namespace dorsk::commands
