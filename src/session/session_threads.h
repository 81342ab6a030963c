#pragma once

#include "dorsk/audio/tee.h"
#include "dorsk/pipeline/worker_handle.h"
#include "session/assist_port.h"

namespace dorsk::session {

/// Everything that runs for one session.
struct SessionThreads {
  std::vector<audio::TeeHandle> tees;  ///< Those nearer the device first.
  std::vector<pipeline::WorkerHandle> workers;
  std::shared_ptr<AssistPort> assist;  ///< Null without the assistant.

  /// Releases the devices and waits until what they have recorded is transcribed. The error is that
  /// of the last pipeline that failed.
  Result<> stop_session_parts();
};

/// Stops the threads and calls `on_stopped`. If that takes longer than `limit`, what is not yet
/// transcribed is abandoned, the rest of the stop goes on unattended, and the result is none.
std::optional<Result<>> stop_within(Duration limit, SessionThreads threads,
                                    std::function<void()> on_stopped);

}  // namespace dorsk::session
