#pragma once

#include "dorsk/library/store.h"

// What a library remembers about its notes' copies on the server. Every change of a note raises its
// generation, so the answer to a push settles the note only if it is still the one that was sent.

namespace dorsk::library {

struct NoteVersion {
  std::string id;
  std::int64_t generation = 0;
};

/// Why the server refused a note.
enum class Rejection {
  Forbidden,  ///< The server's copy may replace it.
  Invalid,    ///< This is the only copy of its content, and nothing overwrites it.
};

/// The notes with changes that the server has not accepted, oldest first.
LibraryResult<std::vector<NoteVersion>> dirty_notes(const LibraryStore& store, std::uint32_t limit);
LibraryResult<bool> has_dirty_notes(const LibraryStore& store);
LibraryResult<std::int64_t> rejected_count(const LibraryStore& store);

/// Call before sending: from then on the server may hold the note, whatever becomes of the answer.
LibraryResult<> mark_push_attempted(LibraryStore& store, std::string_view id);
// False when the note has changed since, and so stays dirty.
LibraryResult<bool> record_push_accepted(LibraryStore& store, const NoteVersion& sent,
                                         std::int64_t revision, bool refetch);
LibraryResult<bool> record_push_rejected(LibraryStore& store, const NoteVersion& sent,
                                         Rejection reason);

/// The notes whose server copy is to be fetched again and may be applied, oldest first.
LibraryResult<std::vector<std::string>> refetch_notes(const LibraryStore& store,
                                                      std::uint32_t limit);
LibraryResult<> clear_refetch(LibraryStore& store, std::string_view id);

/// Writes the server's copy, unless the note is dirty or was refused as invalid; then false.
LibraryResult<bool> apply_remote_note(LibraryStore& store, const NoteRecord& note,
                                      std::int64_t revision);

/// None for a note that the server never reported.
LibraryResult<std::optional<std::int64_t>> server_revision_of(const LibraryStore& store,
                                                              std::string_view id);
LibraryResult<bool> known_to_server(const LibraryStore& store, std::string_view id);
/// The note's generation while it is in step with the server.
LibraryResult<std::optional<std::int64_t>> synced_generation(const LibraryStore& store,
                                                             std::string_view id);

/// The position in the server's change feed; 0 when none, or none that can be read, is stored.
LibraryResult<std::int64_t> read_sync_cursor(const LibraryStore& store);
LibraryResult<> write_sync_cursor(LibraryStore& store, std::int64_t cursor);

}  // namespace dorsk::library
