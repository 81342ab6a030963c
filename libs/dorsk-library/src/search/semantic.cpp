/*
 * Searches notes by meaning, and by meaning and keywords together. The query is embedded first, in
 * a call that needs no store; semantic_search() then compares the vector with every stored chunk,
 * keeps the best one of each note and loads text only for the hits it returns. hybrid_search()
 * merges that ranking with the one from keyword_search().
 */
#include <algorithm>
#include <map>

#include "chunks.h"
#include "dorsk/base/text.h"
#include "dorsk/library/search.h"
#include "search/snippet.h"

namespace dorsk::library {
namespace {

constexpr std::size_t kMinFusionCandidates = 20;
constexpr double kFusionRankOffset = 60;

struct ScoredChunk {
  float score = 0;
  std::int64_t id = 0;
};

/// The best chunk of each note that has one scoring above 0, best first. Reads no text.
LibraryResult<std::vector<ScoredChunk>> rank_notes(sqlite::Connection& db, const Embedding& query) {
  std::map<std::string, ScoredChunk, std::less<>> best;
  // Remembering the last entry saves a map lookup for each further chunk of the same note.
  // Inserting into a std::map leaves its iterators valid.
  auto note = best.end();  // A note's chunks mostly follow each other.
  auto rows = TRY(db.query("SELECT id, meeting_id, embedding FROM chunk"));
  while (TRY(rows.step())) {
    ScoredChunk chunk;
    std::string_view note_id;
    sqlite::Blob vector;
    TRY(rows.read(chunk.id, note_id, vector));
    chunk.score = similarity(query, vector);
    // Written as a negation so that a NaN score is dropped too; it would break the ordering of the
    // sort below.
    if (!(chunk.score > 0)) continue;
    // If the note already has an entry, emplace() leaves it alone and returns it, so chunks that
    // are scattered still meet in one place.
    if (note == best.end() || note->first != note_id) note = best.emplace(note_id, chunk).first;
    if (chunk.score > note->second.score) note->second = chunk;
  }

  std::vector<ScoredChunk> ranked;
  ranked.reserve(best.size());
  for (const auto& [note_id, chunk] : best) ranked.push_back(chunk);
  // Negating the score puts the highest first, and the id settles ties so that the order is
  // repeatable.
  std::ranges::sort(ranked, {},
                    [](ScoredChunk chunk) { return std::pair(-chunk.score, chunk.id); });
  return ranked;
}

}  // namespace

// A blank query leaves the vector empty, which semantic_search() answers with no hits. The model's
// id travels along because the store's embedder may differ by the time of the search.
LibraryResult<EmbeddedQuery> embed_search_query(const Embedder& embedder, std::string_view query,
                                                const std::stop_token& stop) {
  EmbeddedQuery embedded{.model_id = std::string(embedder.model_id())};
  if (!is_blank(query)) embedded.vector = TRY(embedder.embed_query(trim(query), stop));
  return embedded;
}

LibraryResult<std::vector<SearchHit>> semantic_search(const LibraryStore& store,
                                                      const EmbeddedQuery& query,
                                                      std::size_t limit) {
  std::vector<SearchHit> hits;
  const auto& embedder = store.embedder();
  // Vectors of different models cannot be compared, so a query embedded by another model finds
  // nothing instead of giving meaningless scores.
  if (!embedder || embedder->model_id() != query.model_id || query.vector.empty()) return hits;
  const auto ranked = TRY(rank_notes(store.connection(), query.vector));
  auto select = TRY(store.connection().prepare(
      "SELECT c.meeting_id, m.title, m.started_at_ms, c.text "
      "FROM chunk c JOIN meeting m ON m.id = c.meeting_id WHERE c.id = ?1"));
  for (const ScoredChunk& chunk : ranked) {
    if (hits.size() == limit) break;
    TRY(select.bind(chunk.id));
    // A chunk whose row is not found is skipped and does not count towards the limit.
    if (!TRY(select.step())) continue;
    SearchHit& hit = hits.emplace_back(SearchHit{.score = chunk.score});
    std::string_view text;
    TRY(select.read(hit.meeting_id, hit.title, hit.started_at_ms, text));
    hit.snippet = plain_snippet(text);
  }
  return hits;
}

LibraryResult<std::vector<SearchHit>> hybrid_search(const LibraryStore& store,
                                                    std::string_view query,
                                                    const EmbeddedQuery& embedded,
                                                    std::size_t limit) {
  // Looking deeper than a small limit lets agreement count: a note at rank 6 in both lists gets
  // 2/66 ≈ 0.030 and beats one that leads a single list with 1/60 ≈ 0.017.
  const std::size_t candidates = std::max(limit, kMinFusionCandidates);
  std::map<std::string, SearchHit> fused;
  const auto add_ranking = [&](std::vector<SearchHit> ranking) {
    for (double rank = 0; SearchHit & hit : ranking) {
      hit.score = 0;
      // Only ranks, counted from 0, are added up, as the two searches score on unrelated scales. A
      // note found by both keeps the hit added first, so the keyword snippet with its marks wins.
      fused.emplace(hit.meeting_id, hit).first->second.score += 1 / (kFusionRankOffset + rank++);
    }
  };
  add_ranking(TRY(keyword_search(store, query, candidates)));
  add_ranking(TRY(semantic_search(store, embedded, candidates)));

  std::vector<SearchHit> hits;
  hits.reserve(fused.size());
  for (auto& [id, hit] : fused) hits.push_back(std::move(hit));
  // Equal scores stay in the map's order, by note id.
  std::ranges::stable_sort(hits, std::greater(), &SearchHit::score);
  hits.resize(std::min(hits.size(), limit));
  return hits;
}

}  // namespace dorsk::library
