#pragma once

#include "dorsk/core/engine.h"
#include "dorsk/pipeline/worker_handle.h"

namespace dorsk::dictation {

/// The speech of one press of the key. Destroying it stops it and drops the text.
class DictationRun {
 public:
  DictationRun(std::unique_ptr<StreamingSession> session, std::unique_ptr<AudioSource> microphone);

  /// Lets go of the microphone; what it has heard is still being recognised.
  void stop_listening() { worker_.request_stop(); }
  /// Waits for the last words, and gives all that was said.
  std::string finish();

 private:
  struct DictationTranscript {
    std::string finals;
    std::string partial;
  };

  void on_dictation_segment(const TranscriptSegment& segment);

  DictationTranscript transcript_;  ///< The worker's alone until it has been joined.
  pipeline::WorkerHandle worker_;
};

}  // namespace dorsk::dictation
