/*
 * Stops a session's threads in the order in which audio flows through them, on a helper thread
 * that the caller awaits for a limited time.
 */
#include "session/session_threads.h"

namespace dorsk::session {

Result<> SessionThreads::stop_session_parts() {
  // The tees go first, so that the pipelines find all their audio queued when they are told to
  // stop.
  for (audio::TeeHandle& tee : tees) {
    tee.request_stop();
    tee.join();
  }
  // All are told before the first is joined, so that they finish side by side and not one after
  // another.
  for (pipeline::WorkerHandle& worker : workers) worker.request_stop();
  if (assist) assist->close();

  Result<> outcome;
  for (pipeline::WorkerHandle& worker : workers) {
    const CoreResult<> joined = worker.join_transcription_thread();
    if (!joined) outcome = fail(format_core_error(joined.error()));
  }
  return outcome;
}

std::optional<Result<>> stop_within(Duration limit, SessionThreads threads,
                                    std::function<void()> on_stopped) {
  // Shared with the helper thread, which may go on using both after this call has given up and
  // returned.
  const auto shared = std::make_shared<SessionThreads>(std::move(threads));
  const auto outcome = std::make_shared<Result<>>();
  Thread stopper("session-stop",
                 [shared, outcome, on_stopped = std::move(on_stopped)](const std::stop_token&) {
                   *outcome = shared->stop_session_parts();
                   on_stopped();
                 });
  if (stopper.join_for(limit)) return *outcome;

  stopper.detach();
  for (const pipeline::WorkerHandle& worker : shared->workers) worker.abandon();
  return std::nullopt;
}

}  // namespace dorsk::session
