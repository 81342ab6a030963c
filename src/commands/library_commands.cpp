/*
 * Registers the commands that save, list, read, export and search the notes of the library.
 * Handlers that need a note's content load it first through the shell and then turn it into text
 * or a link, so a failed load becomes the answer. Apart from `search_library`, these are quick
 * commands: they run on the dispatch thread, and later requests wait until they return.
 */
#include "commands/library_commands.h"

#include "notes/email.h"
#include "notes/export.h"
#include "notes/own_notes.h"
#include "session/snapshot.h"

namespace dorsk::commands {

void add_save_command(CommandTable& table, notes::SyncShell& shell,
                      const session::LiveTranscript& live, offline::RecordingNotes& live_notes,
                      const file_transcription::FileTranscriber& files) {
  table.quick(
      "save_note", {"id", "meta", "startedAtMs", "source"},
      [&](const std::string& id, const library::MarkdownMetaInput& meta, std::int64_t started_at_ms,
          const std::optional<std::string>& source) -> Result<> {
        // A missing source is unequal to "file" too, so it saves the live note, as "live" or
        // another word does.
        if (source != "file") return live_notes.save_live_note(id, meta, started_at_ms);
        // A refusal leaves here, before the snapshot is taken and the note saved.
        TRY(live.check_not_confidential());
        return shell.save_transcript_note(
            notes::NoteKind::File,
            {id, meta, started_at_ms, session::snapshot_transcript(files.transcript())});
      });
}

void add_note_commands(CommandTable& table, notes::SyncShell& shell) {
  table.quick("list_library_notes", {}, [&] { return list_library_notes(shell); });
  table.quick("get_library_note", {"id"},
              [&](const std::string& id) { return get_library_note(shell, id); });
  // `TRY` returns early when the note can't be loaded, so the text is made from a loaded note
  // only.
  table.quick("note_text", {"id"}, [&](const std::string& id) -> Result<std::string> {
    return note_plain_text(TRY(load_library_note(shell, id)));
  });
  // The `truncatedNote` argument arrives as `tail`.
  table.quick("note_email_link", {"id", "truncatedNote"},
              [&](const std::string& id, const std::string& tail) -> Result<notes::EmailLink> {
                return notes::note_email_link(TRY(load_library_note(shell, id)), tail);
              });
  table.quick("export_library_note", {"id", "format", "dest", "date"},
              [&](const std::string& id, const std::string& format, const std::string& dest,
                  const std::optional<std::string>& date) {
                return export_library_note(shell, id, format, dest, date);
              });
  table.quick("set_library_note_summary", {"id", "summary", "summaryFields", "basis"},
              [&](const std::string& id, const std::optional<std::string>& summary,
                  const std::optional<library::SummaryFields>& fields,
                  const std::optional<notes::SummaryBasis>& basis) {
                return set_library_note_summary(shell, id, summary, fields, basis);
              });
}

void add_search_commands(CommandTable& table, notes::NoteSearch& search) {
  // With a cloud embedding model the query goes to its server.
  table.task(
      "search_library", {"query", "limit"},
      [&](const std::string& query, std::optional<std::size_t> limit, const std::stop_token& stop) {
        // The stop token lets an exit end a search that is still under way.
        return search.search_library(query, limit, stop);
      });
  // Unlike `search_library`, this gets no stop token and holds up the dispatch thread until it
  // returns.
  table.quick("search_library_segments", {"query", "limit"},
              [&](const std::string& query, std::optional<std::size_t> limit) {
                return search.search_library_segments(query, limit);
              });
  table.quick("search_mode", {}, [&] { return search.search_mode(); });
  table.quick("set_search_mode", {"mode"},
              [&](const std::string& mode) { return search.set_search_mode(mode); });
}

}  // namespace dorsk::commands
