/*
 * Checks how texts are grouped into chunks and how notes get their vectors in the background. The
 * tests save notes, run a backfill or a reindex, and then read the chunk and sync_note tables
 * directly. during_embedding changes the library from within the embedder's call, which stands in
 * for another thread at a repeatable moment. Vectors that were overtaken by such a change must not
 * be stored.
 */
#include "dorsk/library/indexing.h"

#include "chunks.h"
#include "fixture.h"

namespace dorsk::library {
namespace {

class IndexingTest : public LibraryFixture {
 protected:
  void SetUp() override { must(store.attach_embedder(embedder)); }

  BackfillReport backfill() { return must(backfill_embeddings(library, {})); }
  auto chunks() { return column("SELECT text FROM chunk ORDER BY meeting_id, idx"); }
  auto waiting() { return column("SELECT meeting_id FROM sync_note WHERE needs_embed = 1"); }

  /// Has `action` happen in the middle of the next embedding; it may lock the library.
  void during_embedding(std::function<void()> action) {
    // The flag lives in the closure and is set before the action runs, so later embeddings go
    // undisturbed.
    embedder->while_embedding = [action, done = false]() mutable {
      if (!std::exchange(done, true)) action();
    };
  }

  std::shared_ptr<CompassEmbedder> embedder = std::make_shared<CompassEmbedder>();
};

TEST(Chunks, HoldUpTo512CharactersAndNeverSplitASegment) {
  using Sizes = std::vector<std::size_t>;
  // Joining costs a space: 300 + 1 + 200 is 501, and 255 + 1 + 256 just fits at 512, while 256 + 1
  // + 256 is 513 and splits. An empty text adds no space, and one of 700 stays whole.
  const std::pair<Sizes, Sizes> cases[] = {
      {{300, 200, 100}, {501, 100}},
      {{255, 0, 256}, {512}},
      {{256, 256}, {256, 256}},
      {{700, 1}, {700, 1}},
      {{0}, {}},
  };
  for (const auto& [given, expected] : cases) {
    std::vector<std::string> texts;
    // This letter takes two bytes in UTF-8, so a limit counted in bytes would fail the cases. The
    // trailing space must be trimmed.
    for (const std::size_t size : given) texts.push_back(to_utf8(std::u32string(size, U'я')) + " ");
    Sizes sizes;
    for (const std::string& chunk : chunk_texts(texts)) sizes.push_back(char_count(chunk));
    EXPECT_EQ(sizes, expected);
  }
}

TEST(Chunks, SimilarityCountsEveryDimension) {
  const Embedding stored(11, 2);
  const sqlite::Blob blob{{reinterpret_cast<const char*>(stored.data()), 11 * sizeof(float)}};
  // Twice the sum of 1 to 11 is 132. Eleven is no multiple of four or eight, so a loop that works
  // in such blocks has to deal with a remainder.
  EXPECT_EQ(similarity({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, blob), 132);
}

TEST_F(IndexingTest, NotesThatFailHoldNoOtherUp) {
  save("short of vectors", {"skipped"});
  for (int i = 0; i < 12; ++i) save(std::to_string(i), {"unembeddable"});
  save("silent", {});
  save("fine", {"north"});

  const BackfillReport report = backfill();
  // "silent" counts as embedded although it has no text to make chunks from; the other is "fine".
  // The twelve refused notes and the one short of vectors keep waiting.
  EXPECT_EQ(report.embedded, 2);
  EXPECT_EQ(library_error_message(report.failed.at(0).error),
            "embedding error: 0 vectors for 1 chunks");
  EXPECT_EQ(waiting().size(), 13);
  // The floats 1 and 0 of "north", in little-endian bytes.
  EXPECT_THAT(column("SELECT hex(embedding) FROM chunk"), ElementsAre("0000803F00000000"));
}

TEST_F(IndexingTest, WorkThatWasOvertakenIsDropped) {
  // An edit raises the generation, but a note deleted and saved again is back at generation 1, and
  // the replaced library holds the same id, text and generation. Comparing generations alone would
  // miss these two.
  const std::function<void()> changes[] = {
      [&] { save("n", {"new"}); },
      [&] { must(store.delete_meeting("n")), save("n", {"reborn"}); },
      [&] { must(store.attach_embedder(std::make_shared<CompassEmbedder>("next"))); },
      [&] {
        library.set(must(LibraryStore::open_in_memory()));
        must(store.attach_embedder(embedder));
        save("n", {"old"});
      },
  };
  for (const auto& change : changes) {
    // Undoes what the previous change left behind; deleting a note that does not exist is no
    // error.
    must(store.delete_meeting("n"));
    must(store.attach_embedder(embedder));
    save("n", {"old"});
    during_embedding(change);
    backfill();
    EXPECT_THAT(chunks(), IsEmpty());
    EXPECT_EQ(backfill().embedded, 1);
  }
}

TEST_F(IndexingTest, AnotherModelsVectorsAreDroppedOnAttach) {
  save("n", {"north"});
  backfill();
  // A different object with the same model id keeps the vectors: the id decides.
  must(store.attach_embedder(std::make_shared<CompassEmbedder>()));
  EXPECT_THAT(chunks(), ElementsAre("north"));

  execute("DELETE FROM sync_meta");  // As in a library from before models were recorded.
  must(store.attach_embedder(std::make_shared<CompassEmbedder>("unknown")));
  // With no model on record there is nothing to compare with, so the chunks stay and "unknown" is
  // recorded. Attaching "compass" next therefore counts as a change of model.
  EXPECT_THAT(chunks(), ElementsAre("north"));

  must(store.attach_embedder(embedder));
  EXPECT_THAT(chunks(), IsEmpty());
  EXPECT_THAT(waiting(), ElementsAre("n"));
}

TEST_F(IndexingTest, ReindexingIsAllOrNothing) {
  save("a", {"one"});
  save("b", {"two"});
  backfill();
  save("c", {"unembeddable"});
  // The store still holds the previous embedder; the member now points to the new one, which only
  // a successful reindex attaches.
  const auto previous = std::exchange(embedder, std::make_shared<CompassEmbedder>("next"));

  // A single refused note fails the whole run, so the old vectors and embedder remain in use.
  EXPECT_EQ(error_of(reindex_library(library, embedder, {})).message, "refused");
  EXPECT_EQ(store.embedder(), previous);
  EXPECT_THAT(chunks(), ElementsAre("one", "two"));

  save("c", {"three"});
  during_embedding([&] { save("a", {"edited meanwhile"}); });
  must(reindex_library(library, embedder, {}));
  EXPECT_EQ(store.embedder(), embedder);
  // The vectors made from the old text of "a" are dropped without failing the reindex, and the
  // note is left for a later backfill.
  EXPECT_THAT(chunks(), ElementsAre("two", "three"));
  EXPECT_THAT(waiting(), ElementsAre("a"));
}

}  // namespace
}  // namespace dorsk::library
