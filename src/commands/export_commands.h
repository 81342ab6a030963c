/*
 * Declares the registration of the transcript export, which reads `live` and `files` at each call;
 * both must outlive the table.
 */
#pragma once

#include "commands/command_table.h"
#include "file_transcription/file_transcriber.h"
#include "session/live_transcript.h"

namespace dorsk::commands {

void add_export_commands(CommandTable& table, const session::LiveTranscript& live,
                         const file_transcription::FileTranscriber& files);

}  // namespace dorsk::commands
