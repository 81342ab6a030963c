#include "notes/search.h"

#include <algorithm>

#include "dorsk/base/settings_file.h"

namespace dorsk::notes {
namespace {

constexpr std::size_t kDefaultNoteLimit = 50;
constexpr std::size_t kDefaultSegmentLimit = 30;
constexpr std::size_t kMaxSegmentLimit = 100;

/// In the order of `SearchMode`.
constexpr std::array<std::string_view, 3> kModeNames = {"fulltext", "semantic", "hybrid"};

std::optional<SearchMode> parse_search_mode(std::string_view name) {
  const auto found = std::ranges::find(kModeNames, name);
  if (found == kModeNames.end()) return std::nullopt;
  return static_cast<SearchMode>(found - kModeNames.begin());
}

SearchMode read_search_mode(const Path& path) {
  return parse_search_mode(read_text_setting(path).value_or("")).value_or(SearchMode::Fulltext);
}

std::shared_ptr<const library::Embedder> own_embedder(const SyncShell& shell) {
  const auto own = shell.lock_own_library();
  return own ? own->store->embedder() : nullptr;
}

}  // namespace

Json to_json(SearchMode mode) { return kModeNames.at(static_cast<std::size_t>(mode)); }

NoteSearch::NoteSearch(const Path& data_dir, const SyncShell& shell)
    : shell_(shell),
      mode_path_(data_dir / "search-mode"),
      mode_(read_search_mode(mode_path_), {"search_mode lock poisoned"}) {}

Result<> NoteSearch::set_search_mode(std::string_view name) {
  const auto mode = parse_search_mode(name);
  if (!mode) return fail("unknown search mode: {}", name);
  (void)write_file_atomically(mode_path_, name);
  mode_.set(*mode);
  return {};
}

Result<std::vector<library::SearchHit>> NoteSearch::search_library(
    std::string_view query, std::optional<std::size_t> limit, const std::stop_token& stop) const {
  return search_notes(query, limit.value_or(kDefaultNoteLimit), stop)
      .map_error(library::library_error_message);
}

library::LibraryResult<std::vector<library::SearchHit>> NoteSearch::search_notes(
    std::string_view query, std::size_t limit, const std::stop_token& stop) const {
  const SearchMode mode = search_mode();
  // Embedding may take a request, which a save must not have to wait for.
  const auto embedder = mode == SearchMode::Fulltext ? nullptr : own_embedder(shell_);
  library::EmbeddedQuery embedded;
  if (embedder) embedded = TRY(embed_search_query(*embedder, query, stop));

  const auto own = shell_.lock_own_library();
  if (!own) return {};
  if (mode == SearchMode::Semantic) return semantic_search(*own->store, embedded, limit);
  if (embedder) return hybrid_search(*own->store, query, embedded, limit);
  return keyword_search(*own->store, query, limit);
}

Result<std::vector<library::SegmentHit>> NoteSearch::search_library_segments(
    std::string_view query, std::optional<std::size_t> limit) const {
  const auto own = shell_.lock_own_library();
  if (!own) return {};
  const auto count =
      std::clamp<std::size_t>(limit.value_or(kDefaultSegmentLimit), 1, kMaxSegmentLimit);
  return segment_search(*own->store, query, count).map_error(library::library_error_message);
}

}  // namespace dorsk::notes
