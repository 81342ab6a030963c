/*
 * Runs a job on a named thread once per batch of requests: those already queued when a run starts
 * are drained into it.
 */
#include "dorsk/base/on_demand_worker.h"

namespace dorsk {

void OnDemandWorker::start(const std::string& name,
                           std::function<void(const std::stop_token&)> job) {
  thread_ = Thread(name, [this, job = std::move(job)](const std::stop_token& stop) {
    while (requests_.receive(stop) && !stop.stop_requested()) {
      while (requests_.try_receive()) continue;
      (void)catch_panic([&] { job(stop); });
    }
  });
}

}  // namespace dorsk
