#pragma once

#include "dorsk/pipeline/pipeline.h"
#include "live/chunk_queue.h"

namespace dorsk::pipeline {

/// Decides which final chunks go to the spool, and reports the spool's state. Safe to call from
/// any thread.
class SpoolHook {
 public:
  explicit SpoolHook(PipelineSpool spool) : spool_(std::move(spool)) {}

  /// Spools the chunk if the engine is stuck or older chunks wait; says whether it did. One that
  /// the spool cannot take is better transcribed late or out of turn than lost.
  bool divert(const ChunkMessage& message, bool engine_stuck);
  /// The chunk's last chance: if the spool cannot take it, it counts as a gap.
  void keep(const ChunkMessage& message);
  /// Partial results would only run ahead of the speech that waits.
  bool is_behind() const;

  /// Keeps the chunk if its error may pass, and says whether it did. Otherwise it counts as a gap.
  bool final_failed(const ChunkMessage& message, const CoreError& error);
  void final_succeeded();

 private:
  struct State {
    bool buffering = false;
  };

  bool write(State& state, const ChunkMessage& message);
  void report_gap() const;

  Guarded<State> state_;
  PipelineSpool spool_;  ///< Used under the lock of `state_`, which keeps its reports in order.
};

}  // namespace dorsk::pipeline
