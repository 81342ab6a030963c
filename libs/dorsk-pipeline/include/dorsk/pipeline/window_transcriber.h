#pragma once

#include <memory>

#include "dorsk/core/engine.h"
#include "dorsk/core/stages.h"

namespace dorsk::pipeline {

/// Transcribes windows of speech one at a time, telling the engine what was said before unless
/// `DORSK_LIVE_CONTEXT` turns that off. Used by one thread.
class WindowTranscriber {
 public:
  struct Config {
    /// Numbers the speaker of each final window. May be null.
    std::unique_ptr<SpeakerEmbedder> speaker_assigner;
    /// Makes final windows sound as they would after a round trip through the spool.
    bool quantize_finals;
  };

  explicit WindowTranscriber(std::unique_ptr<OfflineEngine> engine, Config config = {});

  /// One segment on the capture timeline, numbered `seq`; none when no word was recognised.
  /// A partial window may give none once `cancelled` says yes.
  CoreResult<std::optional<TranscriptSegment>> transcribe_window(
      std::uint64_t seq, SourceKind kind, const SpeechChunk& chunk, bool is_final,
      std::function<bool()> cancelled = {});

 private:
  void assign_speaker(TranscriptSegment& segment, SampleView samples) const;
  void extend_context(std::string_view text);

  std::unique_ptr<OfflineEngine> engine_;
  Config config_;
  bool use_context_;
  std::string context_;
};

}  // namespace dorsk::pipeline
