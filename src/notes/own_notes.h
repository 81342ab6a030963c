#pragma once

#include "notes/sync_shell.h"

// The notes of whoever is signed in. While another's library is still open, listing and opening
// find nothing, and the rest fails with `kAccountChanged`.

namespace dorsk::notes {

Result<std::vector<library::NoteListItem>> list_library_notes(const SyncShell& shell);
Result<std::optional<library::NoteRecord>> get_library_note(const SyncShell& shell,
                                                            std::string_view id);
/// Fails when there is no such note.
Result<library::NoteRecord> load_library_note(const SyncShell& shell, std::string_view id);

/// The version of a note that a generated summary was made from.
struct SummaryBasis {
  std::string account;       ///< An account key.
  std::int64_t version = 0;  ///< A `library::synced_generation`.
};

void read_fields(RecordReader& reader, SummaryBasis& basis);

/// False when there is no such note. Fails with "note_changed" when the note is no longer `basis`.
Result<bool> set_library_note_summary(const SyncShell& shell, std::string_view id,
                                      const std::optional<std::string>& summary,
                                      const std::optional<library::SummaryFields>& fields,
                                      const std::optional<SummaryBasis>& basis);

}  // namespace dorsk::notes
