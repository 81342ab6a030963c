#pragma once

#include "dorsk/library/store.h"

// Keyword queries are words that one segment must all contain, taken literally. Case is ignored;
// when a word has fewer than three characters, only that of ASCII letters.

namespace dorsk::library {

/// A note that was found, with its best passage.
struct SearchHit {
  std::string meeting_id;
  std::string title;
  std::int64_t started_at_ms = 0;
  std::string snippet;
  double score = 0;
};

struct SegmentHit {
  std::string meeting_id;
  std::string title;
  std::int64_t started_at_ms = 0;
  std::int64_t idx = 0;
  std::int64_t start_ms = 0;
  std::int64_t end_ms = 0;
  std::optional<std::int64_t> speaker;
  std::string source;
  std::string snippet;
  double score = 0;
};

Json to_json(const SearchHit& hit);
Json to_json(const SegmentHit& hit);

/// A query as one model understands it. It is made before the library is locked, as that may take
/// a request.
struct EmbeddedQuery {
  std::string model_id;
  Embedding vector;
};

/// A blank query is not sent to the embedder, and finds nothing.
LibraryResult<EmbeddedQuery> embed_search_query(const Embedder& embedder, std::string_view query,
                                                const std::stop_token& stop);

/// Best first by BM25, where lower is better. With a short word: newest first, scored 0.
LibraryResult<std::vector<SearchHit>> keyword_search(const LibraryStore& store,
                                                     std::string_view query, std::size_t limit);
/// The same for single segments.
LibraryResult<std::vector<SegmentHit>> segment_search(const LibraryStore& store,
                                                      std::string_view query, std::size_t limit);

/// Best first by cosine similarity, which is above 0. Finds nothing unless the query's model is
/// the attached one.
LibraryResult<std::vector<SearchHit>> semantic_search(const LibraryStore& store,
                                                      const EmbeddedQuery& query,
                                                      std::size_t limit);

/// Both searches, joined by reciprocal rank fusion. Snippets are the keyword search's where it
/// found the note.
LibraryResult<std::vector<SearchHit>> hybrid_search(const LibraryStore& store,
                                                    std::string_view query,
                                                    const EmbeddedQuery& embedded,
                                                    std::size_t limit);

}  // namespace dorsk::library
