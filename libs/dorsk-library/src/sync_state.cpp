/*
 * Tracks in sync_note which notes still have to be sent and what the server said about them.
 * dirty_notes hands out ids with generations, and the same pair comes back with the outcome of the
 * push, so an edit made in between keeps the note dirty. apply_remote_note covers the other
 * direction and gives way to unsent local changes. The sync cursor is kept apart from the notes,
 * as text under a meta key.
 */
#include "dorsk/library/sync_state.h"

#include "dorsk/base/numbers.h"
#include "rows.h"

namespace dorsk::library {

constexpr std::string_view kCursorKey = "cursor";

// Statement::row finds this through the type of its argument. The order must match the columns
// that dirty_notes selects.
static LibraryResult<> read_row(const sqlite::Statement& row, NoteVersion& note) {
  return row.read(note.id, note.generation);
}

/// False when the generation has moved on.
static LibraryResult<bool> clear_dirty(sqlite::Connection& db, const NoteVersion& sent,
                                       std::optional<std::string_view> rejected) {
  // If generation 4 was sent and an edit has made it 5, no row matches: the note stays dirty and
  // the answer is not recorded as a rejection. An absent reason binds NULL and so clears an
  // earlier rejection.
  return TRY(db.execute("UPDATE sync_note SET dirty = 0, rejected = ?3 "
                        "WHERE meeting_id = ?1 AND generation = ?2",
                        sent.id, sent.generation, rejected)) > 0;
}

LibraryResult<std::vector<NoteVersion>> dirty_notes(const LibraryStore& store,
                                                    std::uint32_t limit) {
  // An upsert keeps the rowid, so a note that is edited again and again keeps its place in the
  // queue.
  return store.connection().all<NoteVersion>(
      "SELECT meeting_id, generation FROM sync_note WHERE dirty = 1 ORDER BY rowid LIMIT ?1",
      limit);
}

LibraryResult<bool> has_dirty_notes(const LibraryStore& store) {
  // EXISTS yields a row with 0 or 1 even for an empty table, as one() requires.
  return store.connection().one<bool>("SELECT EXISTS (SELECT 1 FROM sync_note WHERE dirty = 1)");
}

LibraryResult<std::int64_t> rejected_count(const LibraryStore& store) {
  return store.connection().one<std::int64_t>(
      "SELECT count(*) FROM sync_note WHERE rejected IS NOT NULL");
}

LibraryResult<> mark_push_attempted(LibraryStore& store, std::string_view id) {
  TRY(store.connection().execute("UPDATE sync_note SET push_attempted = 1 WHERE meeting_id = ?1",
                                 id));
  return {};
}

LibraryResult<bool> record_push_accepted(LibraryStore& store, const NoteVersion& sent,
                                         std::int64_t revision, bool refetch) {
  sqlite::Connection& db = store.connection();
  return db.transaction([&]() -> LibraryResult<bool> {
    // The revision is stored whatever the generation, as the server holds that version even if the
    // note was edited since. ORing keeps an earlier refetch request when this push asks for none.
    TRY(db.execute(
        "UPDATE sync_note SET server_revision = ?2, push_attempted = 1, refetch = refetch OR ?3 "
        "WHERE meeting_id = ?1",
        sent.id, revision, refetch));
    // A false here is still a successful outcome, so the transaction commits the revision.
    return clear_dirty(db, sent, std::nullopt);
  });
}

// A rejected note is no longer dirty, so it is not offered again until a local change marks it.
LibraryResult<bool> record_push_rejected(LibraryStore& store, const NoteVersion& sent,
                                         Rejection reason) {
  return clear_dirty(store.connection(), sent,
                     reason == Rejection::Invalid ? "invalid" : "forbidden");
}

LibraryResult<std::vector<std::string>> refetch_notes(const LibraryStore& store,
                                                      std::uint32_t limit) {
  // IS NOT lets a NULL rejection through, where <> would drop it. The conditions mirror those
  // under which apply_remote_note would refuse the fetched note.
  return store.connection().all<std::string>(
      "SELECT meeting_id FROM sync_note "
      "WHERE refetch = 1 AND dirty = 0 AND rejected IS NOT 'invalid' ORDER BY rowid LIMIT ?1",
      limit);
}

LibraryResult<> clear_refetch(LibraryStore& store, std::string_view id) {
  TRY(store.connection().execute("UPDATE sync_note SET refetch = 0 WHERE meeting_id = ?1", id));
  return {};
}

LibraryResult<bool> apply_remote_note(LibraryStore& store, const NoteRecord& note,
                                      std::int64_t revision) {
  sqlite::Connection& db = store.connection();
  return db.transaction([&]() -> LibraryResult<bool> {
    // Checked under the write lock, so no local save can slip in before the write. A note rejected
    // as forbidden does not win: the remote version replaces it and clears the rejection.
    const bool local_wins =
        TRY(db.one<bool>("SELECT EXISTS (SELECT 1 FROM sync_note "
                         "WHERE meeting_id = ?1 AND (dirty = 1 OR rejected = 'invalid'))",
                         note.meeting.id));
    if (local_wins) return false;
    TRY(write_meeting(db, note));
    // The update leaves dirty out, since the check above has found it to be 0. Raising the
    // generation shows holders of the old one that the content was replaced.
    TRY(db.execute(
        "INSERT INTO sync_note (meeting_id, dirty, generation, server_revision, needs_embed) "
        "VALUES (?1, 0, 1, ?2, 1) ON CONFLICT (meeting_id) DO UPDATE SET server_revision = ?2, "
        "rejected = NULL, needs_embed = 1, refetch = 0, generation = generation + 1",
        note.meeting.id, revision));
    return true;
  });
}

LibraryResult<std::optional<std::int64_t>> server_revision_of(const LibraryStore& store,
                                                              std::string_view id) {
  // Without the NULL filter, a note that has no revision yet would fail to read as an integer;
  // this way it gives none, like an unknown note.
  return store.connection().first<std::int64_t>(
      "SELECT server_revision FROM sync_note WHERE meeting_id = ?1 AND server_revision IS NOT NULL",
      id);
}

LibraryResult<bool> known_to_server(const LibraryStore& store, std::string_view id) {
  // An attempted push counts too, as it may have reached the server although no answer was
  // recorded.
  return store.connection().one<bool>(
      "SELECT EXISTS (SELECT 1 FROM sync_note "
      "WHERE meeting_id = ?1 AND (server_revision IS NOT NULL OR push_attempted = 1))",
      id);
}

LibraryResult<std::optional<std::int64_t>> synced_generation(const LibraryStore& store,
                                                             std::string_view id) {
  // Gives none while the note has unsent changes or a rejection, so a generation returned here
  // stands for content that the server has accepted or supplied.
  return store.connection().first<std::int64_t>(
      "SELECT generation FROM sync_note "
      "WHERE meeting_id = ?1 AND server_revision IS NOT NULL AND dirty = 0 AND rejected IS NULL",
      id);
}

LibraryResult<std::int64_t> read_sync_cursor(const LibraryStore& store) {
  // A cursor that was never written, or that does not parse, reads as 0.
  return parse_i64(TRY(read_meta(store.connection(), kCursorKey)).value_or("")).value_or(0);
}

LibraryResult<> write_sync_cursor(LibraryStore& store, std::int64_t cursor) {
  return write_meta(store.connection(), kCursorKey, std::to_string(cursor));
}

}  // namespace dorsk::library
