#pragma once

#include <memory>

#include "dorsk/base/file.h"
#include "dorsk/base/guarded.h"
#include "dorsk/library/embedder.h"
#include "dorsk/library/note.h"

namespace dorsk::library {

namespace sqlite {
class Connection;
}

/// One account's notes, in one SQLite file; for one thread at a time. Each change is one
/// transaction, and marks the note for the next push (sync_state.h) and, if its text changed, for
/// embedding (indexing.h). See search.h for finding notes.
class LibraryStore {
 public:
  /// Creates a missing file and migrates an old one. The store has no embedder yet.
  static LibraryResult<LibraryStore> open(const Path& path);
  static LibraryResult<LibraryStore> open_in_memory();

  LibraryStore(LibraryStore&&) noexcept;
  LibraryStore& operator=(LibraryStore&&) noexcept;
  ~LibraryStore();

  /// Creates or replaces a note. A replaced note keeps its count of audio gaps.
  LibraryResult<> save_meeting(const NewNote& note);

  /// Adds a fragment of recovered speech to a note, once for each `origin`. False when there is no
  /// such note.
  LibraryResult<bool> replace_transcript(std::string_view id, std::string_view origin,
                                         const TranscriptSegment& fragment);
  /// Declares that the note holds these fragments already.
  LibraryResult<> record_merged_origins(std::string_view id, std::span<const std::string> origins);

  /// A blank summary is none. Without new `fields`, the old ones stay only with an unchanged
  /// summary. False when there is no such note.
  LibraryResult<bool> set_summary(std::string_view id, const std::optional<std::string>& summary,
                                  const std::optional<SummaryFields>& fields);
  /// Nothing that the server needs to hear of. False when there is no such note.
  LibraryResult<bool> add_meeting_audio_gaps(std::string_view id, std::int64_t count);
  /// False when there was no such note.
  LibraryResult<bool> delete_meeting(std::string_view id);

  LibraryResult<std::optional<NoteRecord>> load_meeting(std::string_view id) const;
  /// Newest first.
  LibraryResult<std::vector<NoteListItem>> list_notes() const;

  /// Null while notes are not indexed by meaning.
  const std::shared_ptr<const Embedder>& embedder() const { return embedder_; }
  /// Drops the vectors of any other model and leaves their notes to `backfill_embeddings`. On
  /// failure nothing has changed.
  LibraryResult<> attach_embedder(std::shared_ptr<const Embedder> embedder);
  /// The vectors stay.
  std::shared_ptr<const Embedder> detach_embedder() { return std::move(embedder_); }

  /// Tells this store from every other that the process has opened.
  std::uint64_t instance() const { return instance_; }
  /// Opaque outside this library.
  sqlite::Connection& connection() const { return *connection_; }

 private:
  explicit LibraryStore(sqlite::Connection connection);

  std::shared_ptr<const Embedder> embedder_;
  std::uint64_t instance_;
  std::unique_ptr<sqlite::Connection> connection_;
};

/// The store that an application's threads share. It may be exchanged for another between locks.
using SharedLibrary = Guarded<LibraryStore>;
inline constexpr PoisonText kLibraryPoisoned{"library lock poisoned"};

}  // namespace dorsk::library
