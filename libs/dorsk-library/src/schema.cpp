/*
 * Brings a database to the current schema by running the steps it has not had yet. SQLite's
 * user_version holds the number of steps done and serves as the index of the next one in kSteps.
 * migrate() checks it once without a transaction, so that a current database costs one read, and
 * again inside the transaction that runs the steps.
 */
#include "schema.h"

#include <algorithm>
#include <array>

namespace dorsk::library {
namespace {

// The position in this array is the version, so new steps go at the end; inserting or removing one
// would make existing databases skip or repeat a step. A step must also cope with rows already
// there: the third one enters existing notes into sync_note as dirty, and added NOT NULL columns
// carry a default.
constexpr std::array kSteps = {
    // Segments are only ever inserted and deleted, so the full-text index needs no third trigger.
    R"(
CREATE TABLE meeting (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  started_at_ms INTEGER NOT NULL,
  duration_ms INTEGER NOT NULL,
  language TEXT,
  engine TEXT,
  summary TEXT,
  segment_count INTEGER NOT NULL
);
CREATE INDEX meeting_started_at ON meeting (started_at_ms DESC);
CREATE TABLE segment (
  id INTEGER PRIMARY KEY,
  meeting_id TEXT NOT NULL REFERENCES meeting (id) ON DELETE CASCADE,
  idx INTEGER NOT NULL,
  start_ms INTEGER NOT NULL,
  end_ms INTEGER NOT NULL,
  speaker INTEGER,
  source TEXT NOT NULL,
  text TEXT NOT NULL
);
CREATE INDEX segment_meeting ON segment (meeting_id, idx);
CREATE VIRTUAL TABLE segment_fts USING fts5 (
  text, content = 'segment', content_rowid = 'id', tokenize = 'trigram'
);
CREATE TRIGGER segment_ai AFTER INSERT ON segment BEGIN
  INSERT INTO segment_fts (rowid, text) VALUES (new.id, new.text);
END;
CREATE TRIGGER segment_ad AFTER DELETE ON segment BEGIN
  INSERT INTO segment_fts (segment_fts, rowid, text) VALUES ('delete', old.id, old.text);
END;
)",
    R"(
CREATE TABLE chunk (
  id INTEGER PRIMARY KEY,
  meeting_id TEXT NOT NULL REFERENCES meeting (id) ON DELETE CASCADE,
  idx INTEGER NOT NULL,
  text TEXT NOT NULL,
  embedding BLOB NOT NULL
);
CREATE INDEX chunk_meeting ON chunk (meeting_id);
)",
    // No foreign keys from here on: these rows must survive the rewriting of their note.
    R"(
CREATE TABLE sync_note (
  meeting_id TEXT PRIMARY KEY,
  dirty INTEGER NOT NULL,
  generation INTEGER NOT NULL,
  server_revision INTEGER,
  rejected TEXT,
  push_attempted INTEGER NOT NULL DEFAULT 0,
  needs_embed INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE sync_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
INSERT INTO sync_note (meeting_id, dirty, generation, server_revision)
  SELECT id, 1, 1, NULL FROM meeting;
)",
    R"(
ALTER TABLE meeting ADD COLUMN audio_gaps INTEGER NOT NULL DEFAULT 0;
CREATE TABLE merged_fragment (
  meeting_id TEXT NOT NULL,
  origin TEXT NOT NULL,
  PRIMARY KEY (meeting_id, origin)
);
)",
    // The server may hold values for the new columns.
    R"(
ALTER TABLE meeting ADD COLUMN scenario TEXT;
ALTER TABLE meeting ADD COLUMN summary_fields TEXT;
ALTER TABLE sync_note ADD COLUMN refetch INTEGER NOT NULL DEFAULT 0;
UPDATE sync_note SET refetch = 1 WHERE server_revision IS NOT NULL OR push_attempted = 1;
)",
};

LibraryResult<std::span<const char* const>> pending_steps(sqlite::Connection& db) {
  const auto version = TRY(db.one<std::int64_t>("PRAGMA user_version"));
  // With five steps, version 3 leaves the last two. The clamp keeps the offset inside the array: a
  // version of 9 leaves nothing to do, and a negative one runs everything.
  return migration_steps().subspan(std::clamp<std::int64_t>(version, 0, kSteps.size()));
}

}  // namespace

std::span<const char* const> migration_steps() { return kSteps; }

LibraryResult<> migrate(sqlite::Connection& db) {
  if (TRY(pending_steps(db)).empty()) return {};
  return db.transaction([&]() -> LibraryResult<> {
    // Another process may have migrated it while this one waited for the lock.
    const auto steps = TRY(pending_steps(db));
    if (steps.empty()) return {};
    for (const char* step : steps) TRY(db.execute_batch(step));
    return db.execute_batch(fmt::format("PRAGMA user_version = {}", kSteps.size()).c_str());
  });
}

}  // namespace dorsk::library
