#pragma once

#include "dorsk/base/clock.h"
#include "frontend/event_bus.h"

namespace dorsk::models {

struct DownloadProgress {
  std::string id;
  std::uint64_t downloaded = 0;
  std::uint64_t total = 0;
};

Json to_json(const DownloadProgress& progress);

/// Sends the `download://progress` events of one download: the first, the last, and between them
/// at most one in 120 ms.
class ProgressEmitter {
 public:
  ProgressEmitter(const EventBus& events, const Clock& clock, std::string id)
      : events_(events), clock_(clock), id_(std::move(id)) {}

  void report(std::uint64_t done, std::uint64_t total);

 private:
  const EventBus& events_;
  const Clock& clock_;
  std::string id_;
  std::optional<Instant> last_emission_;
};

}  // namespace dorsk::models
