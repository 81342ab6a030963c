/*
 * Checks what opening a library does to a file whose schema is older, newer or already partly
 * changed. A test builds the file through its own raw connection, lets LibraryStore::open migrate
 * it, and then reads the outcome through the store or through that first connection.
 */
#include "schema.h"

#include "dorsk/library/search.h"
#include "dorsk/library/sync_state.h"
#include "fixture.h"

namespace dorsk::library {
namespace {

class SchemaTest : public ::testing::Test {
 protected:
  /// A file as that version of the program left it, with the notes "a" and "b".
  void create_version(int version) {
    for (const char* step : migration_steps().first(version)) must(db.execute_batch(step));
    must(db.execute_batch(R"(
      INSERT INTO meeting (id, title, started_at_ms, duration_ms, segment_count)
        VALUES ('a', 'Old', 1, 2, 1), ('b', 'Older', 0, 0, 0);
      INSERT INTO segment VALUES (1, 'a', 0, 0, 2, NULL, 'mic', 'ancient words');)"));
    must(db.execute_batch(fmt::format("PRAGMA user_version = {}", version).c_str()));
  }

  std::int64_t version() { return must(db.one<std::int64_t>("PRAGMA user_version")); }

  testing::TempDir dir;
  Path path = dir / "library.db";
  sqlite::Connection db = must(sqlite::Connection::open(path));
};

TEST_F(SchemaTest, NotesFromBeforeSyncWaitToBePushed) {
  create_version(2);
  const LibraryStore store = must(LibraryStore::open(path));
  EXPECT_EQ(must(dirty_notes(store, 20)).size(), 2);
  EXPECT_EQ(must(keyword_search(store, "ancient", 5)).size(), 1);
}

TEST_F(SchemaTest, NotesThatTheServerKnowsAreFetchedAgain) {
  create_version(3);
  // Only "a" carries a server revision, so only "a" is due to be fetched again; the NULL of "b"
  // leaves it out.
  must(
      db.execute_batch("INSERT INTO sync_note (meeting_id, dirty, generation, server_revision) "
                       "VALUES ('a', 0, 1, 7), ('b', 0, 1, NULL)"));
  const LibraryStore store = must(LibraryStore::open(path));
  EXPECT_EQ(version(), 5);
  EXPECT_THAT(must(refetch_notes(store, 20)), ElementsAre("a"));
  EXPECT_EQ(
      must(store.load_meeting("a"))->meeting,
      (Meeting{
          .id = "a", .title = "Old", .started_at_ms = 1, .duration_ms = 2, .segment_count = 1}));
}

TEST_F(SchemaTest, AFailingStepLeavesTheFileAsItWas) {
  create_version(3);
  // Adds by hand the column that a later step adds, so that step fails with a duplicate column.
  must(db.execute_batch("ALTER TABLE sync_note ADD COLUMN refetch INTEGER"));
  const std::string before = must(read_file(path));
  EXPECT_THAT(library_error_message(error_of(LibraryStore::open(path))),
              StartsWith("library database error: duplicate column"));
  EXPECT_EQ(version(), 3);
  EXPECT_TRUE(must(read_file(path)) == before);
}

TEST_F(SchemaTest, ANewerVersionIsNotLowered) {
  create_version(5);
  must(db.execute_batch("PRAGMA user_version = 9"));
  EXPECT_EQ(must(must(LibraryStore::open(path)).list_notes()).size(), 2);
  EXPECT_EQ(version(), 9);
}

TEST_F(SchemaTest, APathWithANulOpensNoOtherFile) {
  // The explicit length 9 keeps the NUL and ".db" in the string. A path cut at the NUL would name
  // "other", which the next check shows was not created.
  EXPECT_FALSE(LibraryStore::open(dir / std::string("other\0.db", 9)));
  EXPECT_FALSE(is_file(dir / "other"));
}

}  // namespace
}  // namespace dorsk::library
