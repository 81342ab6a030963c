// Fills a library and times its searches, and the bare SQL behind them.
//
//   library fill FILE NOTES
//   library keyword|semantic FILE QUERY    prints both times, in seconds

#include <sqlite3.h>

#include <ctime>
#include <random>

#include "dorsk/base/numbers.h"
#include "dorsk/base/scope.h"
#include "dorsk/library/indexing.h"
#include "dorsk/library/search.h"

namespace dorsk::library {
namespace {

constexpr std::size_t kLimit = 50;
// The query from the command line is bound to ?1 as it stands, so FTS5 reads it as its own query
// syntax. There is no LIMIT: every match is ranked and fetched, while keyword_search is asked for
// kLimit hits.
constexpr const char* kBareKeywordQuery =
    "SELECT s.meeting_id, m.title, m.started_at_ms, snippet(segment_fts, 0, '«', '»', '…', 12), "
    "bm25(segment_fts) FROM segment_fts JOIN segment s ON s.id = segment_fts.rowid "
    "JOIN meeting m ON m.id = s.meeting_id WHERE segment_fts MATCH ?1 ORDER BY bm25(segment_fts)";

template <class T>
T must(LibraryResult<T> result) {
  if (!result) panic(library_error_message(result.error()));
  return detail::take_value(result);
}

/// Like a real model's, its vectors all point roughly the same way, so every chunk is a candidate.
struct RandomEmbedder final : Embedder {
  std::string_view model_id() const override { return "random"; }
  std::size_t dimension() const override { return 384; }

  LibraryResult<Embedding> embed_query(std::string_view text,
                                       const std::stop_token&) const override {
    // Seeded by the text, so equal texts get equal vectors within a run.
    std::minstd_rand random(std::hash<std::string_view>()(text));
    Embedding vector(dimension());
    // The mean square of a value is 0.088² / 3, about 0.00258, and 384 of them add up to about
    // 0.99, so a vector is roughly of unit length. With no negative values, two vectors have a
    // cosine of about 0.75.
    for (float& value : vector) value = std::uniform_real_distribution(0.0F, 0.088F)(random);
    return vector;
  }

  LibraryResult<std::vector<Embedding>> embed_passages(std::span<const std::string> texts,
                                                       const std::stop_token& stop) const override {
    std::vector<Embedding> vectors;
    for (const std::string& text : texts) vectors.push_back(TRY(embed_query(text, stop)));
    return vectors;
  }
};

/// Notes of 500 segments, which make 100 chunks. Words run from "w00000", frequent, to "w19999".
void fill(SharedLibrary& library, std::int64_t notes) {
  // The default seed makes each fill with the same count write the same words.
  std::minstd_rand random;
  std::uniform_real_distribution exponent(0.0, 1.0);
  for (std::int64_t i = 0; i < notes; ++i) {
    NewNote note{.id = fmt::format("note-{}", i), .started_at_ms = i};
    note.transcript.assign(500, {.is_final = true});
    for (TranscriptSegment& segment : note.transcript) {
      for (int word = 0; word < 14; ++word) {
        // The exponent is uniform, so low numbers are the frequent ones: 0.5 gives 141.4, hence
        // "w00140", and all draws below 0.07 give "w00000".
        segment.text +=
            fmt::format("w{:05} ", static_cast<int>(std::pow(20000, exponent(random))) - 1);
      }
    }
    must(library.lock()->save_meeting(note));
  }
  must(backfill_embeddings(library, {}));
}

/// Fetches every column of every row.
void read_rows(sqlite3* db, const char* sql, const std::string& parameter = {}) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) panic(sqlite3_errmsg(db));
  const CHandle<sqlite3_stmt, sqlite3_finalize> owner(statement);
  // SQLITE_STATIC makes no copy, so the parameter has to outlive the statement, which ends with
  // this function. An empty parameter binds nothing, for SQL without a placeholder.
  if (!parameter.empty()) sqlite3_bind_text(statement, 1, parameter.c_str(), -1, SQLITE_STATIC);
  while (sqlite3_step(statement) == SQLITE_ROW) {
    for (int i = 0; i < sqlite3_column_count(statement); ++i) sqlite3_column_blob(statement, i);
  }
}

/// Processor time, as the file is cached. They take turns, so that a noisy moment hits them alike.
void print_best_times(const std::function<void()>& ours, const std::function<void()>& bare) {
  const auto seconds = [](const std::function<void()>& search) {
    const std::clock_t start = std::clock();
    search();
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  };
  // These first runs count too, so each figure is the best of eleven.
  double best_ours = seconds(ours), best_bare = seconds(bare);
  for (int round = 0; round < 10; ++round) {
    best_ours = std::min(best_ours, seconds(ours));
    best_bare = std::min(best_bare, seconds(bare));
  }
  fmt::print("{} {}\n", best_ours, best_bare);
}

void run(std::string_view task, const Path& file, const std::string& argument) {
  SharedLibrary library(must(LibraryStore::open(file)));
  // Attached before any task runs, because filling passes the library alone to the backfill and
  // searching takes the embedder from the store.
  must(library.lock()->attach_embedder(std::make_shared<RandomEmbedder>()));
  if (task == "fill") return fill(library, parse_i64(argument).value());

  // Held until both timings are over, so that taking the lock is not part of them.
  const auto store = library.lock();
  // Embedded ahead of the timing, which leaves the semantic figure with the search alone.
  const EmbeddedQuery embedded = must(embed_search_query(*store->embedder(), argument, {}));
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  // Each statement is finalized inside read_rows, before this closes the connection; sqlite3_close
  // refuses while one is open.
  const CHandle<sqlite3, sqlite3_close> owner(db);

  if (task == "keyword") {
    // at(0) throws when nothing was found, so a query without hits prints no times.
    print_best_times([&] { (void)must(keyword_search(*store, argument, kLimit)).at(0); },
                     [&] { read_rows(db, kBareKeywordQuery, argument); });
  } else {
    // The bare side only reads the vectors and compares none, so it shows what fetching them
    // costs.
    print_best_times([&] { (void)must(semantic_search(*store, embedded, kLimit)).at(0); },
                     [&] { read_rows(db, "SELECT embedding FROM chunk"); });
  }
}

}  // namespace
}  // namespace dorsk::library

int main(int argc, char** argv) {
  if (argc != 4) return EXIT_FAILURE;
  dorsk::library::run(argv[1], argv[2], argv[3]);
}
