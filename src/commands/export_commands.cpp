/*
 * Registers the command that writes a transcript, live or from a file, to a destination in the
 * wanted format.
 */
#include "commands/export_commands.h"

#include "notes/export.h"
#include "session/snapshot.h"

namespace dorsk::commands {

void add_export_commands(CommandTable& table, const session::LiveTranscript& live,
                         const file_transcription::FileTranscriber& files) {
  table.quick("export_transcript", {"format", "dest", "source", "meta"},
              [&](const std::string& format, const std::string& dest,
                  const std::optional<std::string>& source,
                  const std::optional<library::MarkdownMetaInput>& meta) -> Result<> {
                // Comes before the choice of source, so that a refusal stops the export of a
                // file's transcript too, and before anything is written.
                TRY(live.check_not_confidential());
                // Only "live" takes the live transcript; no source, or another word, takes the
                // file's.
                const Transcript segments = source == "live"
                                                ? TRY(live.snapshot()).segments
                                                : session::snapshot_transcript(files.transcript());
                return notes::export_transcript(segments, format, dest,
                                                meta.value_or(library::MarkdownMetaInput()));
              });
}

}  // namespace dorsk::commands
