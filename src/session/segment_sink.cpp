/*
 * Routes what a session's pipelines report to the event bus, the transcript and the assistant, by
 * whether the session's generation is still current. A final segment is offered to the transcript
 * first, and its refusal sends the segment to late delivery instead. Failures become live errors,
 * and two records shared by the copies of a sink keep a loss or a stopped source from being told
 * twice.
 */
#include "session/segment_sink.h"

#include <algorithm>

#include "dorsk/base/text.h"
#include "session/events.h"

namespace dorsk::session {
namespace {

/// As the user's messages name them.
std::string_view told_name(SourceKind kind) {
  switch (kind) {
    case SourceKind::Mic: return "the microphone";
    case SourceKind::System: return "system audio";
    case SourceKind::File: break;
  }
  return "the file";
}

std::string stopped_message(pipeline::TranscriptionStop why, std::span<const SourceKind> sources) {
  std::vector<std::string_view> names;
  for (const SourceKind source : sources) names.push_back(told_name(source));
  const std::string named = join(names, " and ");
  if (why == pipeline::TranscriptionStop::Stalled) {
    return fmt::format(
        "live transcription of {} stopped responding, and the last words may come late or not at "
        "all",
        named);
  }
  return fmt::format("live transcription of {} has stopped after an internal error", named);
}

/// Those of `sources` that nobody has been told of yet, which from now on count as told.
std::vector<SourceKind> claim_untold(Guarded<std::vector<SourceKind>>& told,
                                     std::span<const SourceKind> sources) {
  // Held until the return, so that two pipelines stopping at once cannot both claim a source. A
  // source listed twice in one call is claimed once too.
  const auto already = told.lock();
  std::vector<SourceKind> untold;
  for (const SourceKind source : sources) {
    if (std::ranges::find(*already, source) != already->end()) continue;
    already->push_back(source);
    untold.push_back(source);
  }
  return untold;
}

}  // namespace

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
  // The order matters: while the session runs, the flag is left alone, so the one message is still
  // there to be told after the stop.
  if (transcript->is_current(generation) || told_of_missing_words->exchange(true)) return;
  emit_live_error(events, kLastWordsMissing);
}

void SegmentSink::on_transcription_stopped(pipeline::TranscriptionStop why,
                                           std::span<const SourceKind> sources) const {
  const bool stalled = why == pipeline::TranscriptionStop::Stalled;
  // Returns before the claim, so a failure that is not told leaves its sources untold.
  if (!stalled && !transcript->is_current(generation)) return;
  const std::vector<SourceKind> untold = claim_untold(*told_of_stopped, sources);
  if (untold.empty()) return;
  emit_live_error(events, stopped_message(why, untold));
}

}  // namespace dorsk::session
