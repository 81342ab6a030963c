#include "commands/session_commands.h"

namespace dorsk::commands {

void add_session_commands(CommandTable& table, session::LiveSettings& settings) {
  table.quick("set_language", {"language"},
              [&](std::string language) { settings.language.set(std::move(language)); });
}

}  // namespace dorsk::commands
