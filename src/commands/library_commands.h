#pragma once

#include "commands/command_table.h"
#include "file_transcription/file_transcriber.h"
#include "notes/search.h"

namespace dorsk::commands {

void add_note_commands(CommandTable& table, notes::SyncShell& shell,
                       const file_transcription::FileTranscriber& files);
void add_search_commands(CommandTable& table, notes::NoteSearch& search);

}  // namespace dorsk::commands
