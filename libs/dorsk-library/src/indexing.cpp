#include "dorsk/library/indexing.h"

#include "chunks.h"

namespace dorsk::library {
namespace {

using sqlite::Connection;

/// A note's text as it was when it was read, on its way into the index.
struct Job {
  std::string id;
  std::vector<std::string> texts;
  std::vector<Chunk> chunks;
};

LibraryResult<std::vector<std::string>> note_segment_texts(Connection& db, std::string_view id) {
  return db.all<std::string>("SELECT text FROM segment WHERE meeting_id = ?1 ORDER BY idx", id);
}

/// Walks through the notes of one store, which may change between the steps.
class NoteWalk {
 public:
  enum class Notes { Flagged, All };

  NoteWalk(const LibraryStore& store, Notes notes) : instance_(store.instance()), notes_(notes) {}

  bool is_of(const LibraryStore& store) const { return store.instance() == instance_; }

  LibraryResult<std::optional<Job>> next(const LibraryStore& store) {
    if (!is_of(store)) return std::nullopt;
    auto rows = TRY(store.connection().query(
        "SELECT rowid, meeting_id FROM sync_note "
        "WHERE rowid > ?1 AND (needs_embed = 1 OR ?2) ORDER BY rowid LIMIT 1",
        last_row_, notes_ == Notes::All));
    if (!TRY(rows.step())) return std::nullopt;
    Job job;
    TRY(rows.read(last_row_, job.id));
    job.texts = TRY(note_segment_texts(store.connection(), job.id));
    return job;
  }

 private:
  std::uint64_t instance_;
  Notes notes_;
  std::int64_t last_row_ = 0;
};

/// False when the note no longer has the text that was embedded. The text is compared and not the
/// generation, which a new summary raises and which starts again when an id is reused.
LibraryResult<bool> write_if_current(Connection& db, const Job& job) {
  if (TRY(note_segment_texts(db, job.id)) != job.texts) return false;
  TRY(replace_chunks(db, job.id, job.chunks));
  return true;
}

}  // namespace

LibraryResult<BackfillReport> backfill_embeddings(SharedLibrary& library,
                                                  const std::stop_token& stop) {
  BackfillReport report;
  const auto embedder = library.lock()->embedder();
  if (!embedder) return report;
  NoteWalk walk(*library.lock(), NoteWalk::Notes::Flagged);
  while (auto job = TRY(walk.next(*library.lock()))) {
    auto chunks = embed_note_chunks(*embedder, job->texts, stop);
    const auto store = library.lock();
    if (stop.stop_requested() || !walk.is_of(*store) || store->embedder() != embedder) break;
    if (!chunks) {
      report.failed.push_back({job->id, std::move(chunks.error())});
      continue;
    }
    job->chunks = std::move(*chunks);
    Connection& db = store->connection();
    if (TRY(db.transaction([&] { return write_if_current(db, *job); }))) ++report.embedded;
  }
  return report;
}

LibraryResult<> reindex_library(SharedLibrary& library, std::shared_ptr<const Embedder> embedder,
                                const std::stop_token& stop) {
  NoteWalk walk(*library.lock(), NoteWalk::Notes::All);
  std::vector<Job> jobs;
  while (auto job = TRY(walk.next(*library.lock()))) {
    if (stop.stop_requested()) return embedding_failure("stopped");
    job->chunks = TRY(embed_note_chunks(*embedder, job->texts, stop));
    jobs.push_back(std::move(*job));
  }

  const auto store = library.lock();
  if (walk.is_of(*store)) {
    Connection& db = store->connection();
    TRY(db.transaction([&]() -> LibraryResult<> {
      TRY(reset_index(db, embedder->model_id()));
      for (const Job& job : jobs) TRY(write_if_current(db, job));
      return {};
    }));
  }
  return store->attach_embedder(std::move(embedder));
}

}  // namespace dorsk::library
