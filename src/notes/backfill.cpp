#include "notes/backfill.h"

#include "dorsk/base/log.h"
#include "dorsk/library/indexing.h"

namespace dorsk::notes {

void EmbeddingBackfill::start() {
  worker_.start("embed-backfill", [this](const std::stop_token& stop) { run(stop); });
}

void EmbeddingBackfill::run(const std::stop_token& stop) {
  const auto report = library::backfill_embeddings(library_, stop);
  if (!report) {
    kAppLog.warn("dorsk: embedding notes failed: {}", library_error_message(report.error()));
  } else if (!report->failed.empty()) {
    // One line a run: without a network, a cloud model fails for every note.
    const auto& [id, error] = report->failed.front();
    kAppLog.warn("dorsk: {} note(s) not embedded, the first {}: {}", report->failed.size(), id,
                 library_error_message(error));
  }
}

}  // namespace dorsk::notes
