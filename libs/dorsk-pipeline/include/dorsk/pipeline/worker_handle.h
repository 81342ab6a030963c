#pragma once

#include <functional>
#include <vector>

#include "dorsk/base/thread.h"
#include "dorsk/core/transcript.h"

namespace dorsk::pipeline {

/// Takes every partial and final segment of one pipeline, on one of its threads.
using SegmentCallback = std::function<void(const TranscriptSegment&)>;

/// The threads of one running pipeline. Destroying it stops and joins them.
class WorkerHandle {
 public:
  WorkerHandle() = default;
  /// `abandon` may be called from any thread, also after the threads have ended.
  explicit WorkerHandle(std::function<void()> abandon) : abandon_(std::move(abandon)) {}
  WorkerHandle(WorkerHandle&&) = default;
  WorkerHandle& operator=(WorkerHandle other) noexcept;
  ~WorkerHandle();

  /// `body` takes a stop token and gives a `CoreResult<>`. What it owns is released when it ends.
  template <class Body>
  void spawn(const std::string& name, Body body) {
    auto outcome = std::make_shared<CoreResult<>>(engine_failure("transcription thread panicked"));
    auto run = [outcome, body = std::move(body)](const std::stop_token& stop) mutable {
      *outcome = body(stop);
    };
    workers_.push_back({Thread(name, std::move(run)), std::move(outcome)});
  }

  /// Ends the listening. What has been heard is still transcribed.
  void request_stop();

  /// Gives up on what a stopped pipeline has yet to transcribe: that speech goes to the spool, if
  /// there is one. Without one, the transcription goes on, and what it delivers late is kept; if it
  /// has been at one window for `kStuckAfter`, the pipeline says once that it has stalled. May be
  /// called while another thread joins.
  void abandon() const;

  /// Waits for every thread; gives the first error that one ended with.
  CoreResult<> join_transcription_thread();

  void stop_and_join_worker();

 private:
  struct Worker {
    Thread thread;
    std::shared_ptr<CoreResult<>> outcome;
  };

  std::function<void()> abandon_;
  std::vector<Worker> workers_;
};

}  // namespace dorsk::pipeline
