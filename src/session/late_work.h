#pragma once

#include <atomic>
#include <map>

#include "dorsk/base/clock.h"
#include "dorsk/base/thread.h"
#include "session/live_transcript.h"

namespace dorsk::session {

/// The stopped sessions whose pipelines still transcribe what was heard before the stop. Each has
/// `kLimit` from the end of its stop's own wait; then what it has yet to transcribe is given up,
/// and the transcript's late delivery is told so. Safe to call from any thread.
class LateWork {
 public:
  /// More than one window takes at its worst at a cloud provider: three requests of 300 s each,
  /// and the waits between them of up to 30 s.
  static constexpr auto kLimit = 20min;

  LateWork(std::shared_ptr<const Clock> clock, std::shared_ptr<LiveTranscript> transcript)
      : clock_(std::move(clock)), transcript_(std::move(transcript)) {}
  /// Stops the timers; gives nothing up.
  ~LateWork();
  LateWork(const LateWork&) = delete;
  LateWork& operator=(const LateWork&) = delete;

  /// The session's stop begins. `give_up` ends its engine's requests; `told_of_loss` is set once
  /// the user has been told that its last words are missing.
  void begin(LiveTranscript::Generation session, std::stop_source give_up,
             std::shared_ptr<std::atomic<bool>> told_of_loss);
  /// The stop has given up waiting, and the session's pipelines go on alone: the time runs.
  void run_late(LiveTranscript::Generation session);
  /// The session's pipelines have ended. Called on the thread that stopped them.
  void finish(LiveTranscript::Generation session);
  /// At exit: whatever any session still transcribes is given up.
  void give_up_all();

 private:
  struct Session {
    std::stop_source give_up;
    std::shared_ptr<std::atomic<bool>> told_of_loss;
    bool given_up = false;
    Thread timer;  ///< Only once the session runs late.
  };

  void give_up(LiveTranscript::Generation session, LiveTranscript::LateEnd how);

  const std::shared_ptr<const Clock> clock_;
  const std::shared_ptr<LiveTranscript> transcript_;
  Guarded<std::map<LiveTranscript::Generation, Session>> sessions_;
};

}  // namespace dorsk::session
