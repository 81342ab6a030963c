/*
 * Checks which messages reach the front end when two copies of one sink report that transcription
 * has stopped, before and after the transcript moves on to another generation.
 */
#include "session/segment_sink.h"

#include "dorsk/testing/testing.h"

namespace dorsk::session {
namespace {

using pipeline::TranscriptionStop;
using ::testing::ElementsAre;

TEST(SegmentSink, EachSourceIsToldToHaveStoppedOnceAndAFailureOnlyWhileItsSessionRuns) {
  std::vector<std::string> told;
  const EventBus events{[&](std::string_view name, const Json& payload) {
    if (name == "live://error") told.push_back(payload.dump());
  }};
  const auto transcript = std::make_shared<LiveTranscript>();
  const SegmentSink sink{events, transcript, transcript->begin(std::nullopt, false)};
  const SegmentSink copy = sink;  // As each pipeline holds one.
  constexpr SourceKind kMic[] = {SourceKind::Mic};
  constexpr SourceKind kSystem[] = {SourceKind::System};
  constexpr SourceKind kBoth[] = {SourceKind::Mic, SourceKind::System};

  sink.on_transcription_stopped(TranscriptionStop::Failed, kMic);
  copy.on_transcription_stopped(TranscriptionStop::Failed, kMic);
  // From here on the sink's generation is out of date. The next failure is dropped, and must not
  // count as told, or the stall of system audio would be swallowed as well.
  transcript->advance_generation();
  copy.on_transcription_stopped(TranscriptionStop::Failed, kSystem);
  // The microphone was told above, so only system audio gives a message here. The repeat through
  // the other copy gives none, because the copies share what has been told.
  copy.on_transcription_stopped(TranscriptionStop::Stalled, kBoth);
  sink.on_transcription_stopped(TranscriptionStop::Stalled, kBoth);
  sink.on_speech_lost();
  EXPECT_THAT(told, ElementsAre("\"live transcription of the microphone has stopped after an "
                                "internal error\"",
                                "\"live transcription of system audio stopped responding, and the "
                                "last words may come late or not at all\"",
                                "\"the last words could not be transcribed after the stop and are "
                                "missing\""));
}

}  // namespace
}  // namespace dorsk::session
