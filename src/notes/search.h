#pragma once

#include "dorsk/library/search.h"
#include "notes/sync_shell.h"

namespace dorsk::notes {

enum class SearchMode { Fulltext, Semantic, Hybrid };

Json to_json(SearchMode mode);

/// Searches the notes of whoever is signed in, and finds nothing in another's library. Safe to
/// call from any thread.
class NoteSearch {
 public:
  /// Reads the chosen mode.
  NoteSearch(const Path& data_dir, const SyncShell& shell);

  SearchMode search_mode() const { return *mode_.lock_ignoring_poison(); }
  /// A choice that cannot be written lasts until the exit.
  Result<> set_search_mode(std::string_view name);

  /// Without an embedder, a hybrid search goes by keywords alone.
  Result<std::vector<library::SearchHit>> search_library(std::string_view query,
                                                         std::optional<std::size_t> limit,
                                                         const std::stop_token& stop) const;
  /// Always by keywords.
  Result<std::vector<library::SegmentHit>> search_library_segments(
      std::string_view query, std::optional<std::size_t> limit) const;

 private:
  library::LibraryResult<std::vector<library::SearchHit>> search_notes(
      std::string_view query, std::size_t limit, const std::stop_token& stop) const;

  const SyncShell& shell_;
  Path mode_path_;
  Guarded<SearchMode> mode_;
};

}  // namespace dorsk::notes
