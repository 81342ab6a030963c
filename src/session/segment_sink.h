#pragma once

#include <atomic>

#include "dorsk/pipeline/pipeline.h"
#include "frontend/event_bus.h"
#include "session/assist_port.h"
#include "session/cross_source_dedup.h"
#include "session/live_transcript.h"

namespace dorsk::session {

/// Where a session's pipelines deliver. It owns all it touches, as a stuck pipeline may outlive its
/// session and even the application. Safe to call from any thread.
struct SegmentSink {
  /// Told to the user, once a session, when words that it delivers after its stop are lost.
  static constexpr std::string_view kLastWordsMissing =
      "the last words could not be transcribed after the stop and are missing";

  EventBus events;
  std::shared_ptr<LiveTranscript> transcript;
  LiveTranscript::Generation generation = 0;
  std::shared_ptr<CrossSourceDedup> dedup;  ///< Null with a single source.
  std::shared_ptr<AssistPort> assist;       ///< Null without the assistant.
  /// Shared by the copies, which the session's pipelines hold.
  std::shared_ptr<std::atomic<bool>> told_of_missing_words = std::make_shared<std::atomic<bool>>();
  /// The sources whose transcription has been told to have stopped; shared as above.
  std::shared_ptr<Guarded<std::vector<SourceKind>>> told_of_stopped =
      std::make_shared<Guarded<std::vector<SourceKind>>>();

  void on_live_segment(const TranscriptSegment& segment) const;
  /// An engine's failure, told as it is while the session runs. After the stop, only what it costs
  /// is told, by `on_speech_lost`.
  void on_engine_error(const std::string& message) const;
  /// A final window whose words will never come. While the session runs, the engine tells why, if
  /// it tells anything.
  void on_speech_lost() const;
  /// Names the sources that stopped, each once a session, as one pipeline of a cloud engine may
  /// stop while the other goes on. A failure is told while the session runs; what it loses after
  /// the stop is told by `on_speech_lost`. A stall, which only a stop finds, tells of the lost
  /// words.
  void on_transcription_stopped(pipeline::TranscriptionStop why,
                                std::span<const SourceKind> sources) const;
};

}  // namespace dorsk::session
