#pragma once

#include "dorsk/library/store.h"

// Both take the library's lock themselves, and never hold it while the embedder works. What they
// computed for a note that changed meanwhile is dropped, and the note waits for the next backfill.

namespace dorsk::library {

struct BackfillReport {
  struct FailedNote {
    std::string id;
    LibraryError error;
  };

  std::size_t embedded = 0;
  std::vector<FailedNote> failed;  ///< These go on waiting.
};

/// Embeds the notes that wait for it with the attached embedder, trying each once. Ends early when
/// the store or its embedder is exchanged.
LibraryResult<BackfillReport> backfill_embeddings(SharedLibrary& library,
                                                  const std::stop_token& stop);

/// Embeds every note with `embedder`, then replaces the whole index and attaches it. On failure
/// the index and the attached embedder are as they were. Run a backfill afterwards.
LibraryResult<> reindex_library(SharedLibrary& library, std::shared_ptr<const Embedder> embedder,
                                const std::stop_token& stop);

}  // namespace dorsk::library
