#include "session/segment_sink.h"

#include "session/events.h"

namespace dorsk::session {

void SegmentSink::on_live_segment(const TranscriptSegment& segment) const {
  if (dedup && dedup->is_repeat(segment)) return;
  if (segment.is_final) {
    // What a stopped session still says is the end of its last sentences, decoded late.
    if (!transcript->append_final_segment(generation, segment)) {
      return transcript->deliver_late(generation, segment);
    }
    if (assist) assist->feed(segment);
  }
  if (transcript->is_current(generation)) emit_live_segment(events, {segment});
}

void SegmentSink::on_engine_error(const std::string& message) const {
  if (transcript->is_current(generation)) emit_live_error(events, message);
}

void SegmentSink::on_speech_lost() const {
  if (transcript->is_current(generation) || told_of_missing_words->exchange(true)) return;
  emit_live_error(events, kLastWordsMissing);
}

void SegmentSink::on_transcription_failed() const {
  if (transcript->is_current(generation)) emit_live_error(events, kTranscriptionStopped);
}

}  // namespace dorsk::session
