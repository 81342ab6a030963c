#include <algorithm>
#include <set>

#include "dorsk/base/text.h"
#include "dorsk/library/search.h"
#include "search/snippet.h"
#include "sqlite.h"

namespace dorsk::library {
namespace {

constexpr std::size_t kTrigramChars = 3;
constexpr std::string_view kSegmentColumns =
    "s.meeting_id, m.title, m.started_at_ms, s.idx, s.start_ms, s.end_ms, s.speaker, s.source";

/// A NUL separates terms too: SQLite would take it for the end of the text.
std::vector<std::string> split_terms(std::string_view query) {
  const std::string text = replace_all(query, std::string_view("\0", 1), " ");
  const auto terms = split_white_space(text);
  return {terms.begin(), terms.end()};
}

std::string match_expression(std::span<const std::string> terms) {
  std::vector<std::string> quoted;
  for (const std::string& term : terms)
    quoted.push_back('"' + replace_all(term, "\"", "\"\"") + '"');
  return join(quoted, " ");
}

std::string escape_like_pattern(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    if (contains("\\%_", c)) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

LibraryResult<sqlite::Statement> query_index(sqlite::Connection& db,
                                             std::span<const std::string> terms,
                                             std::string_view order) {
  return db.query(
      fmt::format("SELECT {}, snippet(segment_fts, 0, '«', '»', '…', 12), rank FROM segment_fts "
                  "CROSS JOIN segment s ON s.id = segment_fts.rowid "
                  "CROSS JOIN meeting m ON m.id = s.meeting_id "
                  "WHERE segment_fts MATCH ?1 ORDER BY {}",
                  kSegmentColumns, order),
      match_expression(terms));
}

/// Both indexes are in the order wanted, so the scan ends when the caller has read enough.
LibraryResult<sqlite::Statement> scan_segments(sqlite::Connection& db,
                                               std::span<const std::string> terms) {
  const std::vector<std::string_view> conditions(terms.size(), R"(s.text LIKE ? ESCAPE '\')");
  auto statement = TRY(db.prepare(
      fmt::format("SELECT {}, s.text, 0 FROM meeting m CROSS JOIN segment s ON s.meeting_id = m.id "
                  "WHERE {} ORDER BY m.started_at_ms DESC, s.idx",
                  kSegmentColumns, join(conditions, " AND "))));
  for (int index = 1; const std::string& term : terms) {
    TRY(statement.bind_at(index++, '%' + escape_like_pattern(term) + '%'));
  }
  return statement;
}

/// Hands the matching segments to `take`, best first, until it returns false. `index_order` ranks
/// them when the trigram index can answer, which it cannot for short terms.
template <std::predicate<SegmentHit> Take>
LibraryResult<> find_segments(const LibraryStore& store, std::string_view query,
                              std::string_view index_order, Take take) {
  const std::vector<std::string> terms = split_terms(query);
  if (terms.empty()) return {};
  const bool indexed = std::ranges::all_of(
      terms, [](const std::string& term) { return char_count(term) >= kTrigramChars; });
  auto rows = TRY(indexed ? query_index(store.connection(), terms, index_order)
                          : scan_segments(store.connection(), terms));
  while (TRY(rows.step())) {
    SegmentHit hit;
    TRY(rows.read(hit.meeting_id, hit.title, hit.started_at_ms, hit.idx, hit.start_ms, hit.end_ms,
                  hit.speaker, hit.source, hit.snippet, hit.score));
    if (!indexed) hit.snippet = plain_snippet(hit.snippet);
    if (!take(std::move(hit))) break;
  }
  return {};
}

}  // namespace

LibraryResult<std::vector<SearchHit>> keyword_search(const LibraryStore& store,
                                                     std::string_view query, std::size_t limit) {
  std::vector<SearchHit> hits;
  if (limit == 0) return hits;
  std::set<std::string> found;
  // Ordered by rank alone, FTS5 sorts by itself and makes snippets only for the rows that are read.
  TRY(find_segments(store, query, "rank", [&](SegmentHit hit) {
    if (found.insert(hit.meeting_id).second) {
      hits.push_back({std::move(hit.meeting_id), std::move(hit.title), hit.started_at_ms,
                      std::move(hit.snippet), hit.score});
    }
    return hits.size() < limit;
  }));
  return hits;
}

LibraryResult<std::vector<SegmentHit>> segment_search(const LibraryStore& store,
                                                      std::string_view query, std::uint32_t limit) {
  std::vector<SegmentHit> hits;
  const std::string order = fmt::format("rank, m.started_at_ms DESC, s.idx LIMIT {}", limit);
  TRY(find_segments(store, query, order, [&](SegmentHit hit) {
    if (hits.size() < limit) hits.push_back(std::move(hit));
    return hits.size() < limit;
  }));
  return hits;
}

}  // namespace dorsk::library
