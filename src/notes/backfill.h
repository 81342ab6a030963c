#pragma once

#include "dorsk/base/on_demand_worker.h"
#include "dorsk/library/store.h"

namespace dorsk::notes {

/// Embeds, in the background, the notes of the open library that wait for it.
class EmbeddingBackfill {
 public:
  explicit EmbeddingBackfill(library::SharedLibrary& library) : library_(library) {}

  void start();
  /// Never waits. Safe to call from any thread.
  void request() { worker_.request(); }

 private:
  void run(const std::stop_token& stop);

  library::SharedLibrary& library_;
  OnDemandWorker worker_;
};

}  // namespace dorsk::notes
