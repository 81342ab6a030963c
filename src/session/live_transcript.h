#pragma once

#include <functional>
#include <set>

#include "dorsk/base/guarded.h"
#include "dorsk/core/transcript.h"

namespace dorsk::session {

struct TranscriptSnapshot {
  /// The session whose segments these are: its generation.
  std::uint64_t session = 0;
  Transcript segments;  ///< In the order of speaking.
  /// The recording that the session spooled to, if it had one.
  std::optional<std::string> recording_id;
  /// The origins of those segments that were recovered from the recording.
  std::vector<std::string> origins;
};

/// The final segments of the latest session, kept until the next one starts. Threads that may
/// outlive their session share its ownership. Safe to call from any thread.
class LiveTranscript {
 public:
  /// Tells one session's segments from those that an earlier one delivers late.
  using Generation = std::uint64_t;
  /// Takes the final segments that a session's pipelines deliver after it has stopped.
  using LateDelivery = std::function<void(Generation, const TranscriptSegment&)>;
  /// How the late work of a stopped session ended.
  enum class LateEnd {
    Done,       ///< Its pipelines have delivered all they will.
    OutOfTime,  ///< What it had yet to transcribe was given up after the time allowed.
    Quit,       ///< The program ended while it still transcribed.
  };
  /// Told once for each session whose stop was begun with `begin_late`.
  using LateEnded = std::function<void(Generation, LateEnd)>;

  /// Empties the transcript for a new session. A confidential one, of a session bound to a
  /// psychology client, can only be had through `take_confidential`.
  Generation begin(std::optional<std::string> recording_id, bool confidential);
  /// The session is over, and has saved or sealed whatever it was going to.
  void release();
  /// Empties the transcript, unless a session still needs it.
  void forget_if_released();
  /// From now on the session's pipelines are not heard.
  void advance_generation();
  bool is_current(Generation generation) const;

  /// False when the generation is over.
  bool append_final_segment(Generation generation, const TranscriptSegment& segment);

  /// Whoever keeps what a session says after it has stopped, and hears when it has no more to
  /// say; none by default. Neither is called once this returns.
  void set_late_delivery(LateDelivery deliver, LateEnded ended = {});
  /// The session's stop begins: until `end_late`, its pipelines may still deliver.
  void begin_late(Generation session);
  /// Nothing more of the session is delivered. Only the first call for a session counts.
  void end_late(Generation session, LateEnd how);
  /// Whether the session may still deliver final segments: it runs, or its stop is under way.
  bool may_deliver(Generation session) const;
  /// A final segment of a generation that is over goes to the late delivery, unless its late work
  /// has ended.
  void deliver_late(Generation generation, const TranscriptSegment& segment);
  /// Adds a final segment that came after its session stopped, if this is still that session's
  /// transcript. False when it is not.
  bool append_late_segment(Generation generation, const TranscriptSegment& segment);

  /// Adds text recovered from a recording, once, if this is still that recording's transcript;
  /// also after its session has ended, so that saving it again does not lose that text.
  void append_restored_segment(const std::string& recording_id, const std::string& origin,
                               const TranscriptSegment& segment);

  /// While the transcript is confidential, nothing at all may be saved or exported.
  Result<> check_not_confidential() const;
  Result<TranscriptSnapshot> snapshot() const;
  /// Leaves an empty, ordinary transcript.
  Transcript take_confidential();

 private:
  struct State {
    Generation generation = 0;
    bool in_use = false;
    bool confidential = false;
    TranscriptSnapshot content;
    std::set<Generation> stopping;  ///< Sessions between `begin_late` and `end_late`.
  };
  struct Late {
    LateDelivery deliver;
    LateEnded ended;
  };

  static Result<> check(const State& state);

  Guarded<State> state_;
  /// Locked while a delivery runs, so that none runs once it is replaced, nor once its session's
  /// late work has ended.
  Guarded<Late> late_;
};

}  // namespace dorsk::session
