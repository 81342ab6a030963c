#include <algorithm>
#include <set>

#include "dorsk/base/text.h"
#include "dorsk/library/search.h"
#include "search/snippet.h"
#include "sqlite.h"

namespace dorsk::library {
namespace {

constexpr std::size_t kTrigramChars = 3;

/// A NUL separates terms too: SQLite would take it for the end of the text. A term that comes
/// again, in whatever case of its ASCII letters, finds nothing new, as both searches ignore that
/// case; but every copy would be weighed for each segment again, and a snippet costs the square of
/// their number, so a query of one word pasted many times would hold the library for minutes.
std::vector<std::string> split_terms(std::string_view query) {
  const std::string text = replace_all(query, std::string_view("\0", 1), " ");
  std::vector<std::string> terms;
  std::set<std::string, std::less<>> seen;
  for (const std::string_view term : split_white_space(text)) {
    if (seen.insert(to_ascii_lower(term)).second) terms.emplace_back(term);
  }
  return terms;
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

// These two give the id, the note's id and the score of each matching segment, best first.

LibraryResult<sqlite::Statement> query_index(sqlite::Connection& db, std::string_view expression) {
  return db.query(
      "SELECT s.id, s.meeting_id, bm25(segment_fts) AS score FROM segment_fts "
      "CROSS JOIN segment s ON s.id = segment_fts.rowid "
      "CROSS JOIN meeting m ON m.id = s.meeting_id "
      "WHERE segment_fts MATCH ?1 ORDER BY score, m.started_at_ms DESC, s.idx",
      expression);
}

/// That the text contains each of `count` terms, as a tree of halves: SQLite refuses a chain of
/// more than a thousand conditions.
std::string contains_all(std::size_t count) {
  if (count == 1) return R"(s.text LIKE ? ESCAPE '\')";
  return fmt::format("({}) AND ({})", contains_all(count / 2), contains_all(count - count / 2));
}

/// The indexes are in the order wanted, so the scan ends when the caller has read enough.
LibraryResult<sqlite::Statement> scan_segments(sqlite::Connection& db,
                                               std::span<const std::string> terms) {
  auto statement =
      TRY(db.prepare(fmt::format("SELECT s.id, s.meeting_id, 0 FROM meeting m "
                                 "CROSS JOIN segment s ON s.meeting_id = m.id "
                                 "WHERE {} ORDER BY m.started_at_ms DESC, s.idx",
                                 contains_all(terms.size()))));
  for (const std::string& term : terms) {
    TRY(statement.bind_next('%' + escape_like_pattern(term) + '%'));
  }
  return statement;
}

/// Its snippet is the segment's whole text.
LibraryResult<SegmentHit> load_hit(sqlite::Connection& db, std::int64_t segment_id, double score) {
  auto row = TRY(db.query(
      "SELECT s.meeting_id, m.title, m.started_at_ms, s.idx, s.start_ms, s.end_ms, s.speaker, "
      "s.source, s.text FROM segment s JOIN meeting m ON m.id = s.meeting_id WHERE s.id = ?1",
      segment_id));
  TRY(row.step());
  SegmentHit hit{.score = score};
  TRY(row.read(hit.meeting_id, hit.title, hit.started_at_ms, hit.idx, hit.start_ms, hit.end_ms,
               hit.speaker, hit.source, hit.snippet));
  return hit;
}

/// Cuts each snippet down to its marked matches, in an index of the hits alone: the library's
/// would be searched anew for each of them.
LibraryResult<> mark_matches(std::span<SegmentHit> hits, std::string_view expression) {
  auto db = TRY(sqlite::Connection::open(":memory:"));
  TRY(db.execute_batch("CREATE VIRTUAL TABLE hit USING fts5 (text, tokenize = 'trigram'); BEGIN"));
  auto insert = TRY(db.prepare("INSERT INTO hit (rowid, text) VALUES (?1, ?2)"));
  for (std::int64_t i = 0; const SegmentHit& hit : hits) TRY(insert.execute(i++, hit.snippet));

  auto rows = TRY(db.query(
      "SELECT rowid, snippet(hit, 0, '«', '»', '…', 12) FROM hit WHERE hit MATCH ?1", expression));
  while (TRY(rows.step())) {
    std::int64_t i = 0;
    std::string_view snippet;
    TRY(rows.read(i, snippet));
    hits[i].snippet = snippet;
  }
  return {};
}

enum class Wanted { EverySegment, BestOfEachNote };

/// Ranks first and makes snippets only for the hits that are kept: they cost more than the search.
LibraryResult<std::vector<SegmentHit>> find_segments(sqlite::Connection& db, std::string_view query,
                                                     Wanted wanted, std::size_t limit) {
  const std::vector<std::string> terms = split_terms(query);
  if (terms.empty()) return {};
  const bool indexed = std::ranges::all_of(
      terms, [](const std::string& term) { return char_count(term) >= kTrigramChars; });
  const std::string expression = match_expression(terms);
  auto rows = TRY(indexed ? query_index(db, expression) : scan_segments(db, terms));

  std::vector<SegmentHit> hits;
  std::set<std::string> notes;
  while (hits.size() < limit && TRY(rows.step())) {
    std::int64_t segment_id = 0;
    std::string note_id;
    double score = 0;
    TRY(rows.read(segment_id, note_id, score));
    if (wanted == Wanted::BestOfEachNote && !notes.insert(note_id).second) continue;
    hits.push_back(TRY(load_hit(db, segment_id, score)));
  }
  if (indexed) {
    TRY(mark_matches(hits, expression));
  } else {
    for (SegmentHit& hit : hits) hit.snippet = plain_snippet(hit.snippet);
  }
  return hits;
}

}  // namespace

LibraryResult<std::vector<SearchHit>> keyword_search(const LibraryStore& store,
                                                     std::string_view query, std::size_t limit) {
  std::vector<SearchHit> hits;
  for (auto& hit : TRY(find_segments(store.connection(), query, Wanted::BestOfEachNote, limit))) {
    hits.push_back({std::move(hit.meeting_id), std::move(hit.title), hit.started_at_ms,
                    std::move(hit.snippet), hit.score});
  }
  return hits;
}

LibraryResult<std::vector<SegmentHit>> segment_search(const LibraryStore& store,
                                                      std::string_view query, std::size_t limit) {
  return find_segments(store.connection(), query, Wanted::EverySegment, limit);
}

}  // namespace dorsk::library
