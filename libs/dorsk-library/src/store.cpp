/*
 * Stores notes in SQLite and keeps the sync bookkeeping in step with them. Saving a note, merging
 * a fragment and setting a summary each run in one transaction that also marks the note dirty, so
 * a change cannot be stored without being queued for sending. The origins of merged fragments are
 * recorded per note, which makes a repeated merge harmless. Loading and listing only read.
 */
#include "dorsk/library/store.h"

#include <atomic>

#include "chunks.h"
#include "export/formats.h"
#include "rows.h"
#include "schema.h"

namespace dorsk::library {
namespace {

using sqlite::Connection;

constexpr std::size_t kListPreviewChars = 160;

// Numbers start at 1 and the atomic counter gives no two callers the same one, even on different
// threads.
std::uint64_t next_instance() {
  static std::atomic<std::uint64_t> next = 1;
  return next++;
}

LibraryResult<> mark_note_dirty(Connection& db, std::string_view id) {
  // A note's first change inserts generation 1 and later ones add 1, which lets a push of an older
  // generation be recognised. Clearing the rejection gives the edited note a new chance with the
  // server.
  TRY(
      db.execute("INSERT INTO sync_note (meeting_id, dirty, generation) VALUES (?1, 1, 1) "
                 "ON CONFLICT (meeting_id) DO UPDATE "
                 "SET dirty = 1, generation = generation + 1, rejected = NULL",
                 id));
  return {};
}

LibraryResult<> write_local_change(Connection& db, const NoteRecord& note) {
  TRY(write_meeting(db, note));
  TRY(mark_note_dirty(db, note.meeting.id));
  // Has to follow mark_note_dirty, which creates the row when the note is new; before that the
  // UPDATE would match nothing. A changed summary goes through mark_note_dirty alone and so queues
  // no embedding.
  TRY(db.execute("UPDATE sync_note SET needs_embed = 1 WHERE meeting_id = ?1", note.meeting.id));
  return {};
}

/// False when the origin was recorded before.
LibraryResult<bool> mark_fragment_merged(Connection& db, std::string_view id,
                                         std::string_view origin) {
  // OR IGNORE changes no row when the pair is already there, so the count tells a new origin from
  // a known one.
  return TRY(db.execute(
             "INSERT OR IGNORE INTO merged_fragment (meeting_id, origin) VALUES (?1, ?2)", id,
             origin)) > 0;
}

LibraryResult<> mark_fragments_merged(Connection& db, std::string_view id,
                                      std::span<const std::string> origins) {
  for (const std::string& origin : origins) TRY(mark_fragment_merged(db, id, origin));
  return {};
}

}  // namespace

// The connection lives on the heap, so its address stays the same when the store is moved.
LibraryStore::LibraryStore(Connection connection)
    : instance_(next_instance()),
      connection_(std::make_unique<Connection>(std::move(connection))) {}
LibraryStore::LibraryStore(LibraryStore&&) noexcept = default;
LibraryStore& LibraryStore::operator=(LibraryStore&&) noexcept = default;
LibraryStore::~LibraryStore() = default;

LibraryResult<LibraryStore> LibraryStore::open(const Path& path) {
  Connection db = TRY(Connection::open(path));
  TRY(db.execute_batch("PRAGMA foreign_keys = ON"));
  TRY(migrate(db));
  return LibraryStore(std::move(db));
}

LibraryResult<LibraryStore> LibraryStore::open_in_memory() { return open(":memory:"); }

LibraryResult<> LibraryStore::save_meeting(const NewNote& note) {
  Connection& db = connection();
  // Built before the transaction begins, so the write lock is not held meanwhile.
  const NoteRecord record = build_note_record(note);
  return db.transaction([&]() -> LibraryResult<> {
    TRY(mark_fragments_merged(db, note.id, note.merged_origins));
    return write_local_change(db, record);
  });
}

// The result says whether the note exists, not whether it changed: a repeated origin or a fragment
// without segments gives true and leaves the transcript alone. Loading inside the transaction
// keeps another connection from changing the note between the read and the write.
LibraryResult<bool> LibraryStore::replace_transcript(std::string_view id, std::string_view origin,
                                                     const TranscriptSegment& fragment) {
  Connection& db = connection();
  return db.transaction([&]() -> LibraryResult<bool> {
    auto note = TRY(load_meeting(id));
    if (!note) return false;
    // Recorded even if the fragment turns out to have no segments, so a later fragment from the
    // same origin is not merged either.
    const bool is_new = TRY(mark_fragment_merged(db, id, origin));
    std::vector<Segment> added = to_stored_segments({&fragment, 1});
    if (!is_new || added.empty()) return true;
    merge_segments(*note, std::move(added));
    TRY(write_local_change(db, *note));
    return true;
  });
}

LibraryResult<> LibraryStore::record_merged_origins(std::string_view id,
                                                    std::span<const std::string> origins) {
  return connection().transaction([&] { return mark_fragments_merged(connection(), id, origins); });
}

LibraryResult<bool> LibraryStore::set_summary(std::string_view id,
                                              const std::optional<std::string>& summary,
                                              const std::optional<SummaryFields>& fields) {
  Connection& db = connection();
  const auto text = trimmed(summary);
  // Fields count only together with a summary text.
  const bool has_fields = text && fields && !fields->empty();
  return db.transaction([&]() -> LibraryResult<bool> {
    // The right-hand sides see the old row. New fields win; without them the old ones stay only if
    // the text is unchanged. If "Short." is stored, sending "Short." without fields keeps its
    // fields, while sending "Long." clears them. IS also treats two NULLs as equal.
    const std::size_t changed = TRY(db.execute(
        "UPDATE meeting SET summary = ?2, summary_fields = "
        "COALESCE(?3, CASE WHEN summary IS ?2 THEN summary_fields ELSE NULL END) WHERE id = ?1",
        id, text, has_fields ? summary_fields_json(fields) : std::nullopt));
    // SQLite counts a matched row even if its values stay the same, so setting an equal summary
    // marks the note dirty too.
    if (changed > 0) TRY(mark_note_dirty(db, id));
    return changed > 0;
  });
}

// Adds to the stored count inside SQL, so earlier gaps are kept. The note is not marked dirty for
// this.
LibraryResult<bool> LibraryStore::add_meeting_audio_gaps(std::string_view id, std::int64_t count) {
  return TRY(connection().execute("UPDATE meeting SET audio_gaps = audio_gaps + ?2 WHERE id = ?1",
                                  id, count)) > 0;
}

// The result comes from the last DELETE alone. With its sync row gone, a note saved again under
// this id starts at generation 1, and its origins can be merged anew.
LibraryResult<bool> LibraryStore::delete_meeting(std::string_view id) {
  Connection& db = connection();
  return db.transaction([&]() -> LibraryResult<bool> {
    TRY(db.execute("DELETE FROM sync_note WHERE meeting_id = ?1", id));
    TRY(db.execute("DELETE FROM merged_fragment WHERE meeting_id = ?1", id));
    return TRY(db.execute("DELETE FROM meeting WHERE id = ?1", id)) > 0;
  });
}

LibraryResult<std::optional<NoteRecord>> LibraryStore::load_meeting(std::string_view id) const {
  auto meeting = TRY(select_meeting(connection(), id));
  if (!meeting) return std::nullopt;
  auto segments = TRY(select_segments(connection(), id));
  return NoteRecord{std::move(*meeting), std::move(segments)};
}

LibraryResult<std::vector<NoteListItem>> LibraryStore::list_notes() const {
  // The inner query picks the first six segments in order before they are joined. A note without
  // segments would give NULL, which cannot be read as text, hence the coalesce.
  auto rows = TRY(connection().query(
      "SELECT m.id, m.title, m.started_at_ms, m.duration_ms, m.language, m.engine, "
      "(SELECT coalesce(group_concat(text, ' '), '') FROM "
      "(SELECT text FROM segment WHERE meeting_id = m.id ORDER BY idx LIMIT 6)) "
      "FROM meeting m ORDER BY m.started_at_ms DESC"));
  std::vector<NoteListItem> items;
  while (TRY(rows.step())) {
    NoteListItem& item = items.emplace_back();
    std::string_view opening;
    TRY(rows.read(item.id, item.title, item.started_at_ms, item.duration_ms, item.language,
                  item.engine, opening));
    // The opening is a view into the current row, so the preview is made before the next step.
    item.preview = text_preview(opening, kListPreviewChars);
  }
  return items;
}

LibraryResult<> LibraryStore::attach_embedder(std::shared_ptr<const Embedder> embedder) {
  // The database adopts the model first: if that fails, the store keeps its previous embedder. The
  // pointer must not be null.
  TRY(connection().transaction([&] { return adopt_model(connection(), embedder->model_id()); }));
  embedder_ = std::move(embedder);
  return {};
}

}  // namespace dorsk::library
