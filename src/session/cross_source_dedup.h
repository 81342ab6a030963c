#pragma once

#include <deque>

#include "dorsk/base/guarded.h"
#include "dorsk/core/dedup.h"
#include "dorsk/core/transcript.h"

namespace dorsk::session {

/// Catches what the echo canceller lets through: microphone text that repeats what the system
/// audio has just said. Safe to call from any thread.
class CrossSourceDedup {
 public:
  /// To be shown every segment of both sources.
  bool is_repeat(const TranscriptSegment& segment);

 private:
  struct Heard {
    Duration end;
    NormalizedText text;
  };

  struct State {
    std::deque<Heard> recent;  ///< The system audio's finals, oldest first.
    Duration latest_end{};
  };

  Guarded<State> state_;
};

}  // namespace dorsk::session
