/*
 * Declares the registrations for saving, reading and searching library notes. The handlers keep
 * references to what they are given, so those objects must outlive the table.
 */
#pragma once

#include "commands/command_table.h"
#include "file_transcription/file_transcriber.h"
#include "notes/search.h"
#include "offline/recording_notes.h"

namespace dorsk::commands {

void add_save_command(CommandTable& table, notes::SyncShell& shell,
                      const session::LiveTranscript& live, offline::RecordingNotes& live_notes,
                      const file_transcription::FileTranscriber& files);
void add_note_commands(CommandTable& table, notes::SyncShell& shell);
void add_search_commands(CommandTable& table, notes::NoteSearch& search);

}  // namespace dorsk::commands
