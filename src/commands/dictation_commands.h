/*
 * Declares the registration of the dictation commands, whose handlers refer to `dictation`, so it
 * must outlive `table`.
 */
#pragma once

#include "commands/command_table.h"
#include "dictation/dictation.h"

namespace dorsk::commands {

void add_dictation_commands(CommandTable& table, dictation::Dictation& dictation);

}  // namespace dorsk::commands
