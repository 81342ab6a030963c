/*
 * Runs one microphone through a speech session on a worker thread, and collects finished text
 * apart from the one piece that may still change.
 */
#include "dictation/dictation_run.h"

#include "dorsk/base/text.h"
#include "dorsk/core/spoken_text.h"
#include "dorsk/pipeline/streaming.h"

namespace dorsk::dictation {

DictationRun::DictationRun(std::unique_ptr<StreamingSession> session,
                           std::unique_ptr<AudioSource> microphone)
    : worker_(pipeline::spawn_capture_thread(
          std::move(session), std::move(microphone), nullptr,
          std::bind_front(&DictationRun::on_dictation_segment, this), SourceKind::Mic)) {}

void DictationRun::on_dictation_segment(const TranscriptSegment& segment) {
  // Each update replaces the unfinished piece; a final one moves it to `finals` and leaves
  // `partial` empty.
  transcript_.partial = trim(segment.text);
  if (segment.is_final)
    append_spoken_text(transcript_.finals, std::exchange(transcript_.partial, {}));
}

std::string DictationRun::finish() {
  // Joined first, because the worker writes `transcript_` without a lock.
  worker_.stop_and_join_worker();
  std::string text = transcript_.finals;
  append_spoken_text(text, transcript_.partial);
  return text;
}

}  // namespace dorsk::dictation
