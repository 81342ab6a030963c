#pragma once

#include <functional>
#include <memory>

#include "dorsk/base/guarded.h"
#include "dorsk/core/transcript.h"

namespace dorsk::session {

/// A running realtime assistant. Destroying it stops it, also while it waits for audio. Its methods
/// are called from any thread, under a lock, and must not wait.
class Assistant {
 public:
  virtual ~Assistant() = default;

  /// One final segment, as "Me: …" or "Them: …".
  virtual void hear(std::string line) = 0;
  virtual void hint_now() = 0;
};

/// Where an assistant attaches to one session. Each session has a port of its own, so an assistant
/// that starts or stops while its session ends cannot reach the next. Safe to call from any thread.
class AssistPort {
 public:
  static constexpr const char* kNoAudio = "start a live session before the realtime assist";

  /// May take its time. The assistant is the only one to pull the audio while it lives.
  using Factory = std::function<Result<std::unique_ptr<Assistant>>(std::shared_ptr<AudioSource>)>;

  /// Set once, while the session is assembled.
  void publish_session_audio(std::shared_ptr<AudioSource> mix);

  /// Fails with `kNoAudio` when another assistant has the audio or the session has ended.
  Result<> start_assistant(const Factory& create);
  /// Afterwards another can be started.
  void stop_assistant();
  bool has_assistant() const;
  /// False when none is running.
  bool hint_now();

  void feed(const TranscriptSegment& segment);
  /// The end of the session, and of its assistant.
  void close();

 private:
  struct State {
    std::shared_ptr<AudioSource> audio;  ///< Null once closed.
    bool audio_lent = false;
    std::unique_ptr<Assistant> assistant;
  };

  std::shared_ptr<AudioSource> lend_audio();

  Guarded<State> state_;
};

}  // namespace dorsk::session
