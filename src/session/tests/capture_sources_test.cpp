/*
 * Plays recorded speech as system audio and a quieter copy of it as the microphone's, and checks
 * that the copy is removed even though the system branch itself is muted to silence.
 */
#include "session/capture_sources.h"

#include "dorsk/testing/assets.h"
#include "dorsk/testing/testing.h"

namespace dorsk::session {
namespace {

using namespace dorsk::testing;

AudioFrame frame_at(SampleView samples, std::size_t at) {
  const SampleView block = samples.subspan(at, 160);
  return {{block.begin(), block.end()}, samples_to_duration(at), kSpeechRate};
}

TEST(CaptureSources, MutedSystemAudioIsStillCancelledFromTheMicrophone) {
  const Samples played = speech("jfk");
  // Without its first 800 samples, the echo at a given position is what the loudspeakers get 800
  // samples later. It is also the shorter of the two, so the loop's bound keeps both reads in
  // range.
  Samples echo(played.begin() + 800, played.end());
  for (float& sample : echo) sample *= 0.3F;

  const auto room = std::make_shared<FrameChannel>();
  const auto loudspeakers = std::make_shared<FrameChannel>();
  MuteFlags muted;
  *muted.system = true;
  SessionThreads threads;
  std::vector<PipelineSource> sources = build_capture_sources(
      std::make_unique<audio::BranchSource>(SourceInfo{"mic"}, room),
      std::make_unique<audio::BranchSource>(SourceInfo{"system", SourceKind::System}, loudspeakers),
      muted, threads);
  ASSERT_EQ(sources.size(), 2);
  AudioSource& mic = *sources[0].source;
  AudioSource& system = *sources[1].source;

  // Already stopped, so that the microphone gives what it has instead of waiting for more; a read
  // may therefore yield no frame.
  std::stop_source no_waiting;
  no_waiting.request_stop();
  Samples heard;
  for (std::size_t at = 0; at + 160 <= echo.size(); at += 160) {
    loudspeakers->push_frame(frame_at(played, at));
    // The tee hands a frame to the canceller after the system branch; the lead covers that.
    EXPECT_THAT(must(system.next_frame({}))->samples, ::testing::Each(0.0F));
    room->push_frame(frame_at(echo, at));
    if (const auto frame = must(mic.next_frame(no_waiting.get_token()))) {
      heard.insert(heard.end(), frame->samples.begin(), frame->samples.end());
    }
  }
  // Only the second halves are compared, as an echo canceller needs time to adapt. 20 dB less is a
  // tenth of the amplitude.
  const std::size_t half = heard.size() / 2;
  EXPECT_LT(level_db(SampleView(heard).last(half)), level_db(SampleView(echo).last(half)) - 20);
}

}  // namespace
}  // namespace dorsk::session
