/*
 * Maps notes and settings to SQLite rows and back. Reads go through the read_row() overloads,
 * which take columns by position, so each SELECT list must keep the order of its overload.
 * write_meeting() deletes and reinserts a note, then hands its segments to insert_segments(); a
 * failure between those steps would lose the old note unless the caller's transaction rolls back.
 */
#include "rows.h"

#include <algorithm>

#include "dorsk/base/text.h"

namespace dorsk::library {

using sqlite::Connection;

static LibraryResult<> read_row(const sqlite::Statement& row, Meeting& meeting) {
  std::optional<std::string_view> fields;
  TRY(row.read(meeting.id, meeting.title, meeting.started_at_ms, meeting.duration_ms,
               meeting.language, meeting.engine, meeting.summary, meeting.segment_count,
               meeting.audio_gaps, meeting.scenario, fields));
  // NULL means the note has no summary fields, the counterpart of what summary_fields_json() gives
  // for an absent value. Text that does not parse fails the whole read instead of passing for an
  // absent value.
  if (!fields) return {};
  auto parsed = parse_json_as<SummaryFields>(*fields);
  if (!parsed) return database_failure("invalid summary_fields: {}", parsed.error());
  meeting.summary_fields = std::move(*parsed);
  return {};
}

static LibraryResult<> read_row(const sqlite::Statement& row, Segment& segment) {
  return row.read(segment.idx, segment.start_ms, segment.end_ms, segment.speaker, segment.source,
                  segment.text);
}

/// Many rows a statement: the full-text index is written out after each one.
static LibraryResult<> insert_segments(Connection& db, std::string_view id,
                                       std::span<const Segment> segments) {
  constexpr std::size_t kRowsAtOnce = 1000;
  while (!segments.empty()) {
    // 2500 segments go in as batches of 1000, 1000 and 500. A full batch binds 7 × 1000 = 7000
    // parameters, and SQLite limits how many one statement may have, so a new column raises that
    // number. A note without segments runs no statement.
    const auto batch = segments.first(std::min(segments.size(), kRowsAtOnce));
    auto insert = TRY(db.prepare(
        "INSERT INTO segment (meeting_id, idx, start_ms, end_ms, speaker, source, text) VALUES " +
        join(std::vector<std::string_view>(batch.size(), "(?, ?, ?, ?, ?, ?, ?)"), ", ")));
    for (const Segment& s : batch) {
      // The placeholders carry no numbers, so values must be bound row by row in the order of the
      // column list.
      TRY(insert.bind_next(id, s.idx, s.start_ms, s.end_ms, s.speaker, s.source, s.text));
    }
    TRY(insert.step());
    segments = segments.subspan(batch.size());
  }
  return {};
}

LibraryResult<std::optional<Meeting>> select_meeting(Connection& db, std::string_view id) {
  return db.first<Meeting>(
      "SELECT id, title, started_at_ms, duration_ms, language, engine, summary, segment_count, "
      "audio_gaps, scenario, summary_fields FROM meeting WHERE id = ?1",
      id);
}

LibraryResult<std::vector<Segment>> select_segments(Connection& db, std::string_view id) {
  return db.all<Segment>(
      "SELECT idx, start_ms, end_ms, speaker, source, text FROM segment "
      "WHERE meeting_id = ?1 ORDER BY idx",
      id);
}

LibraryResult<> write_meeting(Connection& db, const NoteRecord& note) {
  const Meeting& m = note.meeting;
  // Read before the DELETE, which removes the only stored count. With 3 gaps stored and 1 in the
  // new record, 3 is written back.
  const auto gaps =
      TRY(db.first<std::int64_t>("SELECT audio_gaps FROM meeting WHERE id = ?1", m.id));
  TRY(db.execute("DELETE FROM meeting WHERE id = ?1", m.id));
  // The segment count is taken from the segments themselves, so a stale value in the record is not
  // stored.
  TRY(db.execute(
      "INSERT INTO meeting (id, title, started_at_ms, duration_ms, language, engine, summary, "
      "segment_count, audio_gaps, scenario, summary_fields) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
      m.id, m.title, m.started_at_ms, m.duration_ms, m.language, m.engine, m.summary,
      std::ssize(note.segments), std::max(gaps.value_or(0), m.audio_gaps), m.scenario,
      summary_fields_json(m.summary_fields)));
  return insert_segments(db, m.id, note.segments);
}

std::optional<std::string> summary_fields_json(const std::optional<SummaryFields>& fields) {
  if (!fields) return std::nullopt;
  return Json(*fields).dump();
}

LibraryResult<std::optional<std::string>> read_meta(Connection& db, std::string_view key) {
  return db.first<std::string>("SELECT value FROM sync_meta WHERE key = ?1", key);
}

LibraryResult<> write_meta(Connection& db, std::string_view key, std::string_view value) {
  TRY(
      db.execute("INSERT INTO sync_meta (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE "
                 "SET value = ?2",
                 key, value));
  return {};
}

}  // namespace dorsk::library
