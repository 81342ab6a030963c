/*
 * Declares the registration of the file transcription commands; `files` must outlive the table.
 */
#pragma once

#include "commands/command_table.h"
#include "file_transcription/file_transcriber.h"

namespace dorsk::commands {

void add_file_commands(CommandTable& table, file_transcription::FileTranscriber& files);

}  // namespace dorsk::commands
