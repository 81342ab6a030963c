/*
 * Checks that opening the microphone together with system audio does not hang when the system
 * audio never answers. The opener runs on its own thread while the test moves a manual clock, so
 * the six seconds pass without real waiting. It runs once with a microphone wanted, which ends in
 * usable sources with a notice, and once with it off, which ends in an error with the same text.
 */
#include "session/open_sources.h"

#include <condition_variable>

#include "dorsk/base/thread.h"
#include "dorsk/testing/manual_clock.h"
#include "dorsk/testing/testing.h"

namespace dorsk::session {
namespace {

using namespace dorsk::testing;
using platform::InputDevice;

/// Its microphone opens at once; its system audio never answers.
class HungSystemAudio final : public platform::SoundSystem {
 public:
  Result<std::vector<InputDevice>> input_devices(std::stop_token) override { return {}; }
  Result<std::optional<InputDevice>> default_input(std::stop_token) override {
    return InputDevice{"mic", "Microphone", kSpeechRate, 1};
  }
  Result<std::optional<InputDevice>> playback_monitor(std::stop_token stop) override {
    std::mutex mutex;
    std::unique_lock lock(mutex);
    // The predicate is never true, so only a stop request ends this wait; `given_up` therefore
    // shows that the call was told to stop.
    std::condition_variable_any().wait(lock, stop, [] { return false; });
    given_up = true;
    return fail("no answer");
  }
  Result<std::unique_ptr<platform::CaptureStream>, platform::CaptureError> capture(
      const InputDevice&, platform::CaptureCallbacks, std::stop_token) override {
    return std::make_unique<platform::CaptureStream>();
  }

  std::atomic<bool> given_up = false;
};

TEST(OpenSources, SystemAudioThatDoesNotStartIsGivenUpAfterSixSeconds) {
  const std::string notice =
      "System audio unavailable (audio: the default output's monitor did not start within 6s "
      "(PulseAudio or PipeWire may be wedged)) — capturing the microphone only.";
  for (const auto& mic : {std::optional<std::string>(), std::optional<std::string>(kMicOffId)}) {
    HungSystemAudio sound;
    const auto clock = std::make_shared<ManualClock>();
    std::optional<Result<OpenSources>> opened;
    Thread opener("open", [&](std::stop_token) {
      opened = open_sources(sound, {mic, kSystemAudioId}, {}, clock);
    });
    // Time advanced before the opener's sleep has begun would not count towards its limit.
    ASSERT_TRUE(eventually([&] {
      const auto sleeps = clock->sleeps();
      return !sleeps.empty() && sleeps.back() == 6s;
    }));
    // 5999 ms is one short of the limit, so nothing may be given up yet; the next millisecond
    // reaches 6000.
    clock->advance(5999ms);
    EXPECT_FALSE(sound.given_up);
    clock->advance(1ms);
    opener.join();
    EXPECT_TRUE(sound.given_up);

    if (mic) {
      EXPECT_EQ(error_of(std::move(*opened)), notice);
    } else {
      const OpenSources sources = must(std::move(*opened));
      EXPECT_TRUE(sources.mic && !sources.system && sources.capture_start);
      EXPECT_EQ(sources.notice, notice);
    }
  }
}

}  // namespace
}  // namespace dorsk::session
