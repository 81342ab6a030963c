/*
 * Drives the tee, the muting wrapper and the microphone without a sound device. For the first two,
 * a test pushes frames into a channel that it shares with the source under test, then reads what
 * comes out at the other end. The microphone tests replace the sound system with a fake and call
 * the captured callbacks themselves.
 */
#include "dorsk/audio/microphone.h"
#include "dorsk/audio/muted_source.h"
#include "dorsk/audio/tee.h"
#include "dorsk/testing/testing.h"

namespace dorsk::audio {
namespace {

using testing::error_of;
using testing::must;

std::unique_ptr<AudioSource> reader_of(std::shared_ptr<FrameChannel> channel) {
  return std::make_unique<BranchSource>(SourceInfo{}, std::move(channel));
}

// Reading the first branch after every push keeps it level with the input while the second falls
// behind. Of 1100 frames the second keeps 1024, so 0 to 75 are gone and 76 to 1099 remain.
TEST(Tee, ABranchThatIsNotReadKeepsItsNewestFramesAndHoldsNothingUp) {
  const auto input = std::make_shared<FrameChannel>();
  const Tee tee = spawn_tee(reader_of(input));
  for (float number = 0; number < 1100; ++number) {
    input->push_frame({{number}});
    ASSERT_EQ(tee.first->recv_frame()->samples, Samples{number});
  }
  // Without the close, the loop below would wait for another frame once the kept ones ran out.
  input->close_frame_channel();
  EXPECT_FALSE(tee.first->recv_frame());

  Samples kept;
  while (const auto frame = tee.second->recv_frame()) kept.push_back(frame->samples.front());
  EXPECT_EQ(kept.size(), 1024);
  EXPECT_EQ(kept.back(), 1099);
}

TEST(Tee, StoppingReleasesASourceThatHasStalled) {
  const auto silent = std::make_shared<FrameChannel>();
  Tee tee = spawn_tee(reader_of(silent));
  silent->push_frame({});
  // Receiving this frame shows that the tee is running; the channel stays open and empty, so its
  // next read has nothing to return.
  ASSERT_TRUE(tee.first->recv_frame());
  tee.handle = {};
  // Only the local pointer is left, so the source is already destroyed when the assignment to the
  // handle returns.
  EXPECT_EQ(silent.use_count(), 1);
  EXPECT_FALSE(tee.first->recv_frame());
}

TEST(Tee, ASourceThatFailsOrPanicsEndsBothBranches) {
  struct Broken final : AudioSource {
    explicit Broken(bool panics) : panics(panics) {}
    SourceInfo info() const override { return {}; }
    CoreResult<std::optional<AudioFrame>> next_frame(std::stop_token) override {
      if (panics) panic("broken");
      return audio_failure("gone");
    }
    bool panics;
  };
  for (bool panics : {false, true}) {
    const Tee tee = spawn_tee(std::make_unique<Broken>(panics));
    EXPECT_FALSE(tee.first->recv_frame());
    EXPECT_FALSE(tee.second->recv_frame());
  }
}

TEST(MutedSource, SilencesSamplesButKeepsTheTimeline) {
  const auto input = std::make_shared<FrameChannel>();
  const auto muted = std::make_shared<std::atomic<bool>>();
  MutedSource source(reader_of(input), muted);
  for (bool mute : {true, false}) {
    input->push_frame({{0.5F, 0.5F}, 3s, 48000, 2});
    *muted = mute;
    const AudioFrame frame = must(source.next_frame({})).value();
    // Parentheses make two samples of one value; braces would make the list 2 and 0 or 0.5.
    EXPECT_EQ(frame.samples, Samples(2, mute ? 0 : 0.5F));
    EXPECT_EQ(frame.captured_at, 3s);
  }
}

/// For faults that a real sound server cannot be made to show; tests/ records from a real one.
struct FaultySound final : platform::SoundSystem {
  using Device = platform::InputDevice;

  Result<std::vector<Device>> input_devices(std::stop_token) override {
    return std::vector<Device>{{"a", ""}, {"b", "Headset"}};
  }
  Result<std::optional<Device>> default_input(std::stop_token) override {
    return Device{"a", "", 44100, 2};
  }
  Result<std::optional<Device>> playback_monitor(std::stop_token) override { return std::nullopt; }
  Result<std::unique_ptr<platform::CaptureStream>, platform::CaptureError> capture(
      const Device&, platform::CaptureCallbacks given, std::stop_token) override {
    // Fails before the callbacks are stored, so a failed capture leaves none to call.
    if (failing_step) return fail(platform::CaptureError{*failing_step, "busy"});
    // Kept so that a test can play the device, delivering samples or an error when it chooses.
    callbacks = std::move(given);
    return std::make_unique<platform::CaptureStream>();
  }

  std::optional<platform::CaptureError::Step> failing_step;
  platform::CaptureCallbacks callbacks;
};

TEST(Microphone, SaysWhichStepOfOpeningFailed) {
  FaultySound sound;
  sound.failing_step = platform::CaptureError::Step::Build;
  EXPECT_EQ(error_of(open_default_microphone(sound)).message, "build input stream: busy");
  sound.failing_step = platform::CaptureError::Step::Start;
  EXPECT_EQ(error_of(open_named_microphone(sound, "Headset")).message, "play stream: busy");
  // Names match by exact case. The lookup comes before the capture, or the Start failure still set
  // would be reported instead.
  EXPECT_EQ(error_of(open_named_microphone(sound, "headset")).message,
            "input device 'headset' not found");
}

TEST(Microphone, ADeviceWithoutANameIsNotListedButServesAsTheDefault) {
  FaultySound sound;
  EXPECT_THAT(input_device_names(sound), ::testing::ElementsAre("Headset"));
  EXPECT_EQ(must(open_default_microphone(sound))->info().name, "input");
}

TEST(Microphone, DeliversWhatItHeardBeforeItsStreamDied) {
  FaultySound sound;
  const auto microphone = must(open_default_microphone(sound));
  sound.callbacks.on_samples(Samples{0.25F, 0.5F});
  // Both callbacks run before the first read, so the samples must be queued and outlast the error.
  // After them the stream ends with an empty result, not a failure.
  sound.callbacks.on_error("unplugged");

  const AudioFrame frame = must(microphone->next_frame({})).value();
  EXPECT_EQ(frame.samples, (Samples{0.25F, 0.5F}));
  EXPECT_EQ(frame.sample_rate, 44100);
  EXPECT_EQ(frame.channels, 2);
  // The capture time counts from the microphone's origin, and their sum cannot lie in the future.
  EXPECT_LE(microphone->origin() + frame.captured_at, std::chrono::steady_clock::now());
  EXPECT_FALSE(must(microphone->next_frame({})));
}

}  // namespace
}  // namespace dorsk::audio
