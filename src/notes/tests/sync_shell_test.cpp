/*
 * Runs a real `SyncShell` on a temporary folder with three owners: ann, bob and nobody, the
 * signed-out user. The tests switch, save and delete through the shell, then open the files on
 * their own to see where the notes went. Signing in and switching are separate steps here, which
 * lets a test put the account and the open library at odds. Failures are brought about with
 * folders that stand where a database file should be.
 */
#include "auth/tests/fixture.h"
#include "dorsk/library/indexing.h"
#include "notes/own_notes.h"
#include "notes/search.h"

namespace dorsk::notes {
namespace {

using library::LibraryStore;
using testing::error_of;
using testing::must;

/// Finds every text equally like every other.
struct FlatEmbedder final : library::Embedder {
  explicit FlatEmbedder(std::string id) : id(std::move(id)) {}

  std::string_view model_id() const override { return id; }
  std::size_t dimension() const override { return 1; }
  library::LibraryResult<std::vector<library::Embedding>> embed_passages(
      std::span<const std::string> texts, const std::stop_token&) const override {
    // All vectors are equal, so a search by meaning finds any note that has a vector of the
    // current model. Only the model id tells two of these embedders apart.
    return std::vector(texts.size(), library::Embedding{1});
  }
  library::LibraryResult<library::Embedding> embed_query(std::string_view,
                                                         const std::stop_token&) const override {
    return library::Embedding{1};
  }

  std::string id;
};

class SyncShellTest : public auth::AccountFixture {
 protected:
  void SetUp() override {
    // The listener counts on the calling thread, so a test can read the number right after a save.
    shell.on_change([this] { ++announcements; });
    must(shell.switch_library(nobody));
  }

  void save(std::string id, NoteKind kind = NoteKind::Live) {
    must(shell.save_transcript_note(
        kind, {.id = std::move(id), .transcript = {{.text = "secret", .is_final = true}}}));
  }

  Path file_of(const LibraryOwner& owner) { return library_path(dir.path(), owner); }

  std::set<std::string> notes_of(const LibraryOwner& owner) {
    std::set<std::string> ids;
    // Opens the owner's file afresh instead of asking the shell, so it shows what was really
    // written, also for a library that is not open.
    for (const auto& note : must(must(open_library_at(file_of(owner))).list_notes())) {
      ids.insert(note.id);
    }
    return ids;
  }

  Result<bool> add_gap(std::string_view key, std::string_view id) {
    return shell.with_account_library(
        key, [&](LibraryStore& store) { return store.add_meeting_audio_gaps(id, 1); });
  }

  using Ids = std::set<std::string>;
  // An empty owner stands for the signed-out user.
  const LibraryOwner nobody;
  const auth::AccountIdentity ann{server.url("/v1"), "ann"};
  const auth::AccountIdentity bob{server.url("/v1"), "bob"};
  SyncShell shell{dir.path(), account};
  int announcements = 0;
};

TEST_F(SyncShellTest, ANoteGoesToWhoeverWasSignedInWhenItBegan) {
  must(shell.switch_library(ann));
  shell.set_note_owner(NoteKind::Live, bob);
  save("bob's");
  shell.set_note_owner(NoteKind::Live, nobody);
  save("nobody's");
  // Both notes went into libraries that were not open, and such saves are not announced.
  EXPECT_EQ(announcements, 0);
  // No owner was set for this kind, so the note falls to the open library, which is ann's.
  save("ann's", NoteKind::File);
  EXPECT_EQ(announcements, 1);

  EXPECT_EQ(notes_of(ann), Ids{"ann's"});
  EXPECT_EQ(notes_of(bob), Ids{"bob's"});
  EXPECT_EQ(notes_of(nobody), Ids{"nobody's"});
  EXPECT_TRUE(must(add_gap(account_key(ann), "ann's")));
  EXPECT_TRUE(must(add_gap(account_key(bob), "bob's")));
  EXPECT_FALSE(must(add_gap(account_key(bob), "ann's")));
}

TEST_F(SyncShellTest, AKeyFromAFileCannotNameAPath) {
  // With this folder in place, a path made by joining "library-" and the second key could lead out
  // of the data folder.
  must(create_folder(dir / "library-"));
  // The keys are empty, 16 characters with slashes, 16 with capitals, and 17 characters long.
  for (const char* key : {"", "/../../escaped12", "0123456789ABCDEF", "0123456789abcdef0"}) {
    EXPECT_EQ(error_of(add_gap(key, "n")), "invalid account key") << key;
  }
}

TEST_F(SyncShellTest, AnotherAccountsLibraryShowsNothing) {
  save("n");
  const NoteSearch search(dir.path(), shell);
  EXPECT_EQ(must(search.search_library("secret", {}, {})).size(), 1);

  // The account changes but the shell does not switch, so the signed-out user's library is still
  // the open one.
  sign_in(auth::token_of("ann"));
  EXPECT_TRUE(must(list_library_notes(shell)).empty());
  EXPECT_FALSE(must(get_library_note(shell, "n")));
  EXPECT_TRUE(must(search.search_library("secret", {}, {})).empty());
  EXPECT_TRUE(must(search.search_library_segments("secret", {})).empty());
  EXPECT_EQ(error_of(load_library_note(shell, "n")), kAccountChanged);
  EXPECT_EQ(error_of(set_library_note_summary(shell, "n", "text", {}, {})), kAccountChanged);
}

TEST_F(SyncShellTest, TheEmbedderFollowsASwitchAndMeetsNoOtherModelsVectors) {
  NoteSearch search(dir.path(), shell);
  must(search.set_search_mode("semantic"));
  const auto found = [&] { return must(search.search_library("anything", {}, {})).size(); };
  must(shell.switch_library(ann));
  must(shell.switch_library(nobody));
  save("n");
  // The note now has a vector from the model "old".
  must(reindex_library(shell.library(), std::make_shared<FlatEmbedder>("old"), {}));
  EXPECT_EQ(found(), 1);

  must(shell.switch_library(ann));
  must(reindex_library(shell.library(), std::make_shared<FlatEmbedder>("new"), {}));
  // The switch brings "new" along from ann's library, but the note has just its "old" vector, so
  // nothing is found until the backfill makes another.
  must(shell.switch_library(nobody));
  EXPECT_EQ(found(), 0);
  must(library::backfill_embeddings(shell.library(), {}));
  EXPECT_EQ(found(), 1);
}

TEST_F(SyncShellTest, ADeletedAccountsLibraryNeverComesBack) {
  must(shell.switch_library(ann));
  shell.set_note_owner(NoteKind::Live, ann);
  shell.mark_account_deleted(account_key(ann));
  // Refused because the library is still open; it goes once the switch below has closed it.
  EXPECT_FALSE(shell.remove_account_library(account_key(ann)));
  must(shell.switch_library(nobody));
  must(write_file(file_of(ann) += "-journal", "old pages"));
  EXPECT_TRUE(shell.remove_account_library(account_key(ann)));

  // The note still belongs to ann, so the save succeeds without writing, while
  // `with_account_library` reports the deletion.
  save("late");
  EXPECT_EQ(error_of(add_gap(account_key(ann), "late")), "account_deleted");
  EXPECT_THAT(must(list_folder(dir.path())),
              ::testing::ElementsAre(dir / "library-adopted", file_of(nobody)));
}

TEST_F(SyncShellTest, AFailedSwitchLosesNoSave) {
  must(shell.switch_library(ann));
  // A folder at bob's path makes opening his library fail.
  must(create_folder(file_of(bob)));
  EXPECT_FALSE(shell.switch_library(bob));
  EXPECT_TRUE(shell.is_open_for(ann));
  save("after the rollback");

  // Now the way back is blocked as well, for a while.
  must(rename_path(file_of(ann), dir / "aside"));
  must(create_folder(file_of(ann)));
  EXPECT_FALSE(shell.switch_library(bob));
  // With no file open, the save tries ann's path itself and meets the folder. The caller gets an
  // error, so the note is not lost unnoticed.
  EXPECT_FALSE(shell.save_transcript_note(NoteKind::Live, {.id = "refused"}));
  must(remove_tree(file_of(ann)));
  must(rename_path(dir / "aside", file_of(ann)));
  // The failed switch left ann as the owner, so the save opens her file for itself.
  save("without an open file");

  EXPECT_EQ(notes_of(ann), (Ids{"after the rollback", "without an open file"}));
  // True although the owner is the same, since no file was open until now.
  EXPECT_TRUE(must(shell.switch_library(ann)));
}

TEST_F(SyncShellTest, AdoptionMovesTheJournalTooAndOverwritesNothing) {
  const testing::TempDir first, second;
  // Each file contains its own name, which shows afterwards where it came from.
  for (const char* name : {"library.db", "library.db-journal"}) {
    must(write_file(first / name, name));
    must(write_file(second / name, name));
  }
  Path adopted = must(adopt_legacy_library_db(first.path(), ann));
  EXPECT_EQ(must(read_file(adopted)), "library.db");
  EXPECT_EQ(must(read_file(adopted += "-journal")), "library.db-journal");

  must(write_file(library_path(second.path(), ann), "hers"));
  EXPECT_EQ(must(read_file(must(adopt_legacy_library_db(second.path(), ann)))), "hers");
  // Bob gets a path without a file: the old library that ann's call passed over is not handed to
  // him.
  EXPECT_FALSE(is_file(must(adopt_legacy_library_db(second.path(), bob))));
}

}  // namespace
}  // namespace dorsk::notes
