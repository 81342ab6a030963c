/*
 * Feeds an EchoCancelledSource through two channels, microphone and loudspeakers, in steps of 10
 * ms as in a live call, and compares levels before and after. The last test drives the canceller
 * alone, to measure how long it holds the microphone back.
 */
#include "dorsk/audio/echo.h"

#include "dorsk/audio/tee.h"
#include "dorsk/testing/assets.h"
#include "dorsk/testing/testing.h"

namespace dorsk::audio {
namespace {

using testing::level_db;
using testing::must;

/// The 10 ms at `at` as a sound card would deliver them.
AudioFrame device_frame(SampleView samples, std::size_t at) {
  // 160 samples at 16 kHz become 480 at 48 kHz, while the time stamp still counts in 16 kHz
  // samples.
  return {resample_linear(samples.subspan(at, 160), kSpeechRate, 48000), samples_to_duration(at),
          48000};
}

/// Runs both signals, equally long, through an echo-cancelled source as they would arrive live.
Samples cancel_echo(SampleView mic, SampleView loudspeakers) {
  const auto near = std::make_shared<FrameChannel>();
  const auto far = std::make_shared<FrameChannel>();
  EchoCancelledSource source(std::make_unique<BranchSource>(SourceInfo{}, near), far,
                             must(create_echo_canceller()));
  std::stop_source no_waiting;
  // Stopped from the start, so that next_frame() does not wait for more input while the canceller
  // is still holding audio back.
  no_waiting.request_stop();
  Samples cleaned;
  for (std::size_t at = 0; at + 160 <= mic.size(); at += 160) {
    // The reference goes in first, so that it is there when the microphone's frame is processed.
    if (!loudspeakers.empty()) far->push_frame(device_frame(loudspeakers, at));
    near->push_frame(device_frame(mic, at));
    if (const auto frame = must(source.next_frame(no_waiting.get_token()))) {
      EXPECT_EQ(frame->sample_rate, kSpeechRate);
      // The output keeps the time stamp of the microphone frame pushed in the same round.
      EXPECT_EQ(frame->captured_at, samples_to_duration(at));
      cleaned.insert(cleaned.end(), frame->samples.begin(), frame->samples.end());
    }
  }
  return cleaned;
}

TEST(EchoCancelledSource, RemovesTheEchoEvenWhenItsReferenceArrivesLate) {
  const Samples played = testing::speech("jfk");
  // Skipping 800 samples puts the echo 50 ms ahead of its reference: the microphone hears a sound
  // before the loudspeaker channel delivers it.
  Samples echo(played.begin() + 800, played.end());
  for (float& sample : echo) sample *= 0.3F;
  const Samples cleaned = cancel_echo(echo, played);
  const std::size_t half = echo.size() / 2;
  // Only the second half counts, after the canceller has had time to adapt.
  EXPECT_LT(level_db(SampleView(cleaned).last(half)), level_db(SampleView(echo).last(half)) - 20);
}

TEST(EchoCancelledSource, KeepsTheVoiceWithoutWaitingForAReference) {
  // The noise suppressor takes what it hears first for the room's noise.
  Samples voice = testing::sine(100, kSpeechRate, 2 * kSpeechRate, 0.001F);
  std::ranges::copy(testing::speech("weather"), std::back_inserter(voice));
  EXPECT_NEAR(level_db(cancel_echo(voice, {})), level_db(voice), 3);
}

TEST(EchoCanceller, HoldsTheMicrophoneBackByTheLead) {
  // At 16 samples per millisecond, 50 ms give 800. Spaces around the number and a plus sign are
  // accepted. An unset, negative, fractional, empty or too large value (the last is 2^32) gives
  // the default of 2400 samples, or 150 ms.
  const std::pair<std::optional<std::string>, std::size_t> cases[] = {
      {std::nullopt, 2400}, {" 50 ", 800}, {"+0", 0},           {"-5", 2400},
      {"1.5", 2400},        {"", 2400},    {"4294967296", 2400}};
  for (const auto& [setting, lead] : cases) {
    // Set before the canceller is created, and a new canceller is made for each case.
    const testing::ScopedEnv env("DORSK_AEC_REFERENCE_LEAD_MS", setting);
    const auto canceller = must(create_echo_canceller());
    // Output comes in blocks of 160. One sample short of the first block gives nothing, the next
    // completes it, and 400 more give two blocks with 80 left over.
    EXPECT_EQ(canceller->process_capture(Samples(lead + 159)).size(), 0) << lead;
    EXPECT_EQ(canceller->process_capture(Samples(1)).size(), 160) << lead;
    EXPECT_EQ(canceller->process_capture(Samples(400)).size(), 320) << lead;
  }
}

}  // namespace
}  // namespace dorsk::audio
