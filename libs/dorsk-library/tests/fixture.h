/*
 * Gives the library tests an in-memory store, helpers that save notes and query tables, and an
 * embedder whose vectors can be worked out by hand. Tests save texts made of compass words and
 * predict the vectors from them; certain other texts make the embedder refuse or fall short. The
 * hook in the embedder lets a test act while an embedding is under way.
 */
#pragma once

#include <cmath>

#include "dorsk/base/text.h"
#include "dorsk/library/store.h"
#include "dorsk/testing/testing.h"
#include "sqlite.h"

namespace dorsk::library {

using ::testing::ElementsAre;
using testing::error_of;
using ::testing::IsEmpty;
using testing::must;
using ::testing::StartsWith;

inline TranscriptSegment spoken(std::string text, Duration start = {}) {
  return {.text = std::move(text), .start = start, .end = start + 1s, .is_final = true};
}

/// Counts the words "north", "east" and "south"; the last is the opposite of the first.
struct CompassEmbedder final : Embedder {
  explicit CompassEmbedder(std::string id = "compass") : id(std::move(id)) {}

  std::string_view model_id() const override { return id; }
  std::size_t dimension() const override { return 2; }

  LibraryResult<std::vector<Embedding>> embed_passages(std::span<const std::string> texts,
                                                       const std::stop_token& stop) const override {
    // Runs before any vector is made, so a change by the hook comes after the texts were handed
    // over and before their vectors return.
    if (while_embedding) while_embedding();
    std::vector<Embedding> vectors;
    for (const std::string& text : texts) {
      // Leaves a gap: the caller gets fewer vectors than texts, without an error.
      if (text != "skipped") vectors.push_back(TRY(embed_query(text, stop)));
    }
    return vectors;
  }

  LibraryResult<Embedding> embed_query(std::string_view text,
                                       const std::stop_token&) const override {
    // One such text fails the whole embed_passages call through TRY.
    if (text == "unembeddable") return embedding_failure("refused");
    float north = 0, east = 0;
    for (const std::string_view word : split_white_space(text)) {
      north += (word == "north") - (word == "south");
      east += word == "east";
    }
    // "north north east" counts (2, 1) with length 2.24 and becomes about (0.89, 0.45). The counts
    // are whole, so the minimum of 1 matters only for (0, 0), as from "north south", where it
    // prevents a division by zero.
    const float length = std::max(std::hypot(north, east), 1.0F);
    return Embedding{north / length, east / length};
  }

  std::string id;
  std::function<void()> while_embedding;
};

class LibraryFixture : public ::testing::Test {
 protected:
  /// A second a text; each note starts later than the one before.
  void save(std::string id, std::vector<std::string> texts) {
    NewNote note{.id = std::move(id), .started_at_ms = ++saves_};
    for (std::string& text : texts) {
      // The size is read before the push, so the first text starts at 0 s and the second at 1 s.
      note.transcript.push_back(spoken(std::move(text), note.transcript.size() * 1s));
    }
    // The lock lasts to the end of this statement, so it covers the whole save.
    must(library.lock()->save_meeting(note));
  }

  NoteRecord load(std::string_view id) { return must(store.load_meeting(id)).value(); }

  std::vector<std::string> column(std::string_view sql) {
    return must(store.connection().all<std::string>(sql));
  }
  std::int64_t number(std::string_view sql) {
    return must(store.connection().one<std::int64_t>(sql));
  }
  void execute(const char* sql) { must(store.connection().execute_batch(sql)); }

  SharedLibrary library{must(LibraryStore::open_in_memory())};
  // Initialised from library, so it must stay declared after it.
  LibraryStore& store = *library.lock();  ///< The tests have one thread.

 private:
  std::int64_t saves_ = 0;
};

}  // namespace dorsk::library
