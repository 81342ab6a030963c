/*
 * Registers the start and the cancelling of a file transcription. Cancelling is quick, so the
 * dispatch thread can run it while the transcription occupies a thread of its own.
 */
#include "commands/file_commands.h"

namespace dorsk::commands {

void add_file_commands(CommandTable& table, file_transcription::FileTranscriber& files) {
  table.task(
      "transcribe_file", {"path", "options"},
      [&](const std::string& path, const file_transcription::FileTranscribeOptions& options,
          const std::stop_token& stop) { return files.transcribe_file(path, options, stop); });
  table.quick("cancel_file_transcription", {}, [&] { files.cancel_file_transcription(); });
}

}  // namespace dorsk::commands
