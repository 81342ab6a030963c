/*
 * Sends download progress to the front end as events, thinned out so that frequent reports do not
 * flood it.
 */
#include "models/progress_emitter.h"

namespace dorsk::models {

Json to_json(const DownloadProgress& progress) {
  return Json::object(
      {{"id", progress.id}, {"downloaded", progress.downloaded}, {"total", progress.total}});
}

void ProgressEmitter::report(std::uint64_t done, std::uint64_t total) {
  const Instant now = clock_.now();
  // The first report and a finished one always pass. Unfinished reports at 0, 50 and 130 ms send
  // the first and the third.
  if (last_emission_ && done < total && now - *last_emission_ < 120ms) return;
  last_emission_ = now;
  events_.emit_to_frontend("download://progress", DownloadProgress{id_, done, total});
}

}  // namespace dorsk::models
