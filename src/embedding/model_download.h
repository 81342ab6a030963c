#pragma once

#include "dorsk/embed/models.h"
#include "dorsk/models/downloader.h"
#include "frontend/event_bus.h"

namespace dorsk::embedding {

/// Fetches local embedding models from the hub.
struct ModelDownload {
  std::string hub_url;
  std::shared_ptr<const models::Downloader> downloader;
  std::shared_ptr<const Clock> clock;
  EventBus events;

  /// Fetches the files that `dir` lacks, sending `embed-download://progress`. After a failure the
  /// next run goes on where this one ended. Keeping others out of `dir` is the caller's job.
  Result<> run(const embed::EmbeddingModelSpec& model, const Path& dir,
               const std::stop_token& stop) const;
};

}  // namespace dorsk::embedding
