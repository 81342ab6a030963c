/*
 * Checks how notes are saved, merged, summarised, listed and deleted, and how their sync state
 * follows. Many tests rest on a note's generation: it starts at 1 and rises with each change that
 * must be pushed, so its final value tells how many calls counted as changes. Some tests read or
 * alter the tables directly, to see what the store's own interface would hide.
 */
#include "dorsk/library/sync_state.h"
#include "fixture.h"

namespace dorsk::library {
namespace {

using StoreTest = LibraryFixture;

TEST_F(StoreTest, KeepsOnlyFinalSpeech) {
  TranscriptSegment partial = spoken("not yet", 9s);
  partial.is_final = false;
  // Starts one microsecond short of two seconds, so it must be stored as 1999 ms: times are cut,
  // not rounded. The no-break space and the newline around the text are trimmed.
  TranscriptSegment second = spoken("\u00a0second\n", 1'999'999us);
  second.speaker = 3;
  second.source = SourceKind::System;
  must(store.save_meeting(
      {"n", {.language = ""}, 77, {spoken("first", 4s), partial, spoken(" ", 20s), second}}));

  // The duration is the latest end among the kept segments, 5000, not the end of the last one,
  // 2999, nor that of the dropped ones. Kept segments stay in the given order and are numbered
  // without gaps.
  const NoteRecord expected{
      {"n", "Untitled meeting", 77, 5000, "", {}, {}, 2},
      {{0, 4000, 5000, {}, "mic", "first"}, {1, 1999, 2999, 3, "system", "second"}}};
  EXPECT_EQ(Json(load("n")), Json(expected));
}

TEST_F(StoreTest, SavingAgainReplacesTheTextAndKeepsTheGaps) {
  save("n", {"one", "two"});
  EXPECT_TRUE(must(store.add_meeting_audio_gaps("n", 2)));
  EXPECT_FALSE(must(store.add_meeting_audio_gaps("other", 2)));
  save("n", {"three"});
  EXPECT_THAT(column("SELECT text FROM segment"), ElementsAre("three"));
  EXPECT_EQ(load("n").meeting.audio_gaps, 2);
  // Two saves make generation 2; counting audio gaps in between did not raise it.
  EXPECT_EQ(must(dirty_notes(store, 20)).at(0).generation, 2);
}

TEST_F(StoreTest, AFragmentIsMergedOnceInItsPlace) {
  EXPECT_FALSE(must(store.replace_transcript("n", "r/1", spoken("too early"))));
  must(store.save_meeting({.id = "n",
                           .transcript = {spoken("a", 1s), spoken("saved", 5s)},
                           .merged_origins = {"r/2"}}));
  must(store.record_merged_origins("n", std::vector<std::string>{"r/2", "r/3"}));
  // Only the first "r/1" adds text. Its repetition and the two origins recorded above are already
  // merged, which still counts as success, as the note exists.
  for (const char* origin : {"r/1", "r/1", "r/2", "r/3"}) {
    EXPECT_TRUE(must(store.replace_transcript("n", origin, spoken("b", 1s))));
  }
  // Blank speech succeeds too but adds no segment.
  EXPECT_TRUE(must(store.replace_transcript("n", "r/4", spoken(" ", 9s))));

  // The fragment starts at 1 s like "a" and goes behind it; "saved", at 5 s, moves from index 1 to
  // 2.
  EXPECT_THAT(column("SELECT idx || text FROM segment ORDER BY idx"),
              ElementsAre("0a", "1b", "2saved"));
  EXPECT_EQ(load("n").meeting.duration_ms, 6000);
  EXPECT_EQ(load("n").meeting.segment_count, 3);
  // One save and one real merge make 2; the skipped fragments do not count.
  EXPECT_EQ(must(dirty_notes(store, 20)).at(0).generation, 2);

  EXPECT_TRUE(must(store.delete_meeting("n")));
  EXPECT_FALSE(must(store.delete_meeting("n")));
  for (const std::string table : {"segment", "sync_note", "merged_fragment"}) {
    EXPECT_EQ(number("SELECT count(*) FROM " + table), 0) << table;
  }
}

TEST_F(StoreTest, SummaryFieldsBelongToTheirSummary) {
  const SummaryFields fields{{"b", std::nullopt}, {"a", "x"}};
  const std::string stored = R"({"a":"x","b":null})";
  // Steps run in order on one note. Empty fields leave the stored ones alone while the summary is
  // the same, a new summary without fields clears them, and a blank summary removes both, even
  // when fields come with it.
  const struct {
    std::optional<std::string> summary;
    std::optional<SummaryFields> fields;
    std::string expected;
  } steps[] = {
      {" one ", fields, "one " + stored},
      {"one", SummaryFields(), "one " + stored},
      {"two", std::nullopt, "two -"},
      {"two", fields, "two " + stored},
      {"\n", fields, "- -"},
  };
  save("n", {});
  execute("UPDATE sync_note SET needs_embed = 0");
  for (const auto& step : steps) {
    EXPECT_TRUE(must(store.set_summary("n", step.summary, step.fields)));
    EXPECT_THAT(
        column("SELECT ifnull(summary, '-') || ' ' || ifnull(summary_fields, '-') FROM meeting"),
        ElementsAre(step.expected));
  }
  EXPECT_FALSE(must(store.set_summary("other", "one", fields)));
  // The save and five steps make generation 6. The flag cleared above stays 0, so a new summary
  // does not ask for new embeddings.
  EXPECT_THAT(column("SELECT meeting_id || generation || needs_embed FROM sync_note"),
              ElementsAre("n60"));
}

TEST_F(StoreTest, ListsNewestFirstWithTheOpeningWords) {
  // One character of four UTF-8 bytes, so a limit counted in bytes would cut far too early. 160 of
  // them fit a preview whole; the 161st is replaced by an ellipsis.
  const std::string clef = "𝄞";
  const std::string full = replace_all(std::string(160, '.'), ".", clef);
  save("many", {"1", "2", "3", "4", "5", "6", "7"});
  save("empty", {});
  save("full", {full});
  save("long", {full + clef});
  std::vector<std::string> previews;
  for (const NoteListItem& item : must(store.list_notes())) previews.push_back(item.preview);
  EXPECT_THAT(previews, ElementsAre(full + "…", full, "", "1 2 3 4 5 6"));
}

TEST_F(StoreTest, ValuesOfTheWrongTypeAreErrors) {
  // SQLite keeps 'Ann' as text even in an integer column, so the reader has to check the type
  // itself.
  for (const char* damage :
       {"UPDATE meeting SET summary_fields = '{\"a\":1}'", "UPDATE segment SET speaker = 'Ann'"}) {
    save("n", {"text"});
    execute(damage);
    EXPECT_EQ(error_of(store.load_meeting("n")).kind, LibraryError::Kind::Database) << damage;
  }
}

TEST(Store, AFullDiskLeavesTheOldNoteWhole) {
  const testing::TempDir dir;
  LibraryStore store = must(LibraryStore::open(dir / "library.db"));
  must(store.save_meeting({.id = "n", .transcript = {spoken("before")}}));
  const NewNote larger{.id = "n", .transcript = Transcript(1001, spoken("after the change"))};

  int failures = 0;
  for (std::uint64_t limit = 0;; limit += 8192, ++failures) {
    // The limit lasts only for this if statement, so the checks below read without it. Each round
    // allows 8192 bytes more and thus stops the save at a later point, until it succeeds.
    if (const testing::ScopedFileSizeLimit full(limit); store.save_meeting(larger)) break;
    ASSERT_EQ(must(store.list_notes()).at(0).preview, "before") << limit;
    ASSERT_EQ(must(dirty_notes(store, 20)).at(0).generation, 1) << limit;
  }
  EXPECT_GT(failures, 10);
  EXPECT_EQ(must(store.load_meeting("n"))->segments.size(), 1001);
}

TEST(Note, TextIsTheSummaryOrTheTranscript) {
  // Speakers are shown from 1, so 4294967295 becomes 4294967296, which needs more than 32 bits.
  // The values on either side of the range, -1 and 4294967296, get no speaker label; hence
  // "Speaker" occurs once.
  NoteRecord note{.meeting = {.summary = " \n"},
                  .segments = {{0, -5, 10, -1, "mic", "a"},
                               {1, 10, 20, 4294967295, "tape", "b"},
                               {2, 20, 30, 4294967296, "file", "c"}}};
  const std::string text = note_plain_text(note);
  EXPECT_THAT(text, ::testing::HasSubstr("Speaker 4294967296: b"));
  EXPECT_EQ(text.find("Speaker"), text.rfind("Speaker"));
  note.meeting.summary = " Agreed. ";
  EXPECT_EQ(note_plain_text(note), "Agreed.");
}

TEST_F(StoreTest, AnAnswerSettlesOnlyTheVersionThatWasSent) {
  save("n", {"first"});
  const NoteVersion sent = must(dirty_notes(store, 20)).at(0);
  EXPECT_FALSE(must(known_to_server(store, "n")));
  // An attempt alone makes the note count as known, since the server may have received it even if
  // no answer comes.
  must(mark_push_attempted(store, "n"));
  EXPECT_TRUE(must(known_to_server(store, "n")));

  save("n", {"second"});
  EXPECT_FALSE(must(record_push_rejected(store, sent, Rejection::Invalid)));
  // The answer is for generation 1, but the note is now at 2. The revision is still recorded,
  // while the note stays unsynced.
  EXPECT_FALSE(must(record_push_accepted(store, sent, 4, true)));
  EXPECT_EQ(must(server_revision_of(store, "n")), 4);
  EXPECT_EQ(must(synced_generation(store, "n")), std::nullopt);
  EXPECT_THAT(must(refetch_notes(store, 20)), IsEmpty());

  // The current generation is settled here; the false as last argument marks the note to be
  // fetched again.
  EXPECT_TRUE(must(record_push_accepted(store, {"n", 2}, 5, false)));
  EXPECT_EQ(must(synced_generation(store, "n")), 2);
  EXPECT_THAT(must(refetch_notes(store, 20)), ElementsAre("n"));
}

TEST_F(StoreTest, TheServersCopyNeverReplacesTheOnlyCopy) {
  for (const char* id : {"dirty", "forbidden", "invalid"}) save(id, {"local"});
  must(record_push_rejected(store, {"forbidden", 1}, Rejection::Forbidden));
  must(record_push_rejected(store, {"invalid", 1}, Rejection::Invalid));
  for (const char* id : {"dirty", "forbidden", "invalid", "new"}) {
    must(apply_remote_note(store, {{.id = id}, {{.source = "mic", .text = "remote"}}}, 3));
  }
  // In id order: "dirty" and "invalid" keep their local text, while "forbidden" gives way to the
  // server's copy and "new" is created.
  EXPECT_THAT(column("SELECT text FROM segment ORDER BY meeting_id"),
              ElementsAre("local", "remote", "local", "remote"));
  EXPECT_EQ(must(rejected_count(store)), 1);
  // Taking the remote text is itself a change, from generation 1 to 2, and is marked as synced at
  // once.
  EXPECT_EQ(must(synced_generation(store, "forbidden")), 2);
  EXPECT_EQ(load("new").meeting.segment_count, 1);
}

}  // namespace
}  // namespace dorsk::library
