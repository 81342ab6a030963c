/*
 * Stops, abandons and joins a group of worker threads, and does not let go of them while they run:
 * destruction asks them to stop and waits.
 */
#include "dorsk/pipeline/worker_handle.h"

namespace dorsk::pipeline {

// The old workers end up in the parameter, whose destructor stops and joins them.
WorkerHandle& WorkerHandle::operator=(WorkerHandle other) noexcept {
  std::swap(abandon_, other.abandon_);
  std::swap(workers_, other.workers_);
  return *this;
}

WorkerHandle::~WorkerHandle() { stop_and_join_worker(); }

void WorkerHandle::request_stop() {
  for (Worker& worker : workers_) worker.thread.request_stop();
}

void WorkerHandle::abandon() const {
  if (abandon_) abandon_();
}

CoreResult<> WorkerHandle::join_transcription_thread() {
  CoreResult<> first_error;
  for (Worker& worker : workers_) {
    worker.thread.join();
    // A result is true while it holds no error. The loop goes on after one, so that no thread
    // stays unjoined.
    if (first_error) first_error = *worker.outcome;
  }
  return first_error;
}

void WorkerHandle::stop_and_join_worker() {
  request_stop();
  (void)join_transcription_thread();
}

}  // namespace dorsk::pipeline
