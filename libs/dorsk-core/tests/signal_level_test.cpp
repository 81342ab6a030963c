/*
 * Checks how audible parts are found in made-up recordings of noise, silence and tones. The
 * helpers build samples with sounds at known seconds, and the tests compare the parts found with
 * those places. Ranges are counted in samples, at kSpeechRate to the second.
 */
#include "dorsk/core/signal_level.h"

#include <cmath>
#include <numbers>
#include <random>

#include "dorsk/testing/testing.h"

namespace dorsk {
namespace {

// The fixed seed gives the same samples on every run, so the tolerances below do not meet new
// noise each time.
Samples noise(std::size_t count, float level, unsigned seed = 1) {
  std::mt19937 random(seed);
  std::normal_distribution<float> gauss(0, level);
  Samples samples(count);
  for (float& sample : samples) sample = gauss(random);
  return samples;
}

// Adds to what is there, so tones can lie over noise or each other. The range must fit within the
// samples.
void add_tone(Samples& samples, std::size_t from, std::size_t count, float amplitude,
              float hertz = 255) {
  const float step = 2 * std::numbers::pi_v<float> * hertz / kSpeechRate;
  for (std::size_t i = from; i < from + count; ++i)
    samples[i] += amplitude * std::sin(step * static_cast<float>(i));
}

SampleRange seconds(std::size_t from, std::size_t to) {
  return {kSpeechRate * from, kSpeechRate * to};
}

// The division drops the remainder, so an edge may lie anywhere within the named second.
MATCHER_P2(Seconds, from, to, "") {
  return arg.begin / kSpeechRate == from && arg.end / kSpeechRate == to;
}

TEST(SignalLevel, SpeechRisesAboveTheQuietLevelAndNoiseOrSilenceDoNot) {
  Samples recording = noise(kSpeechRate * 20, 0.01F);
  add_tone(recording, kSpeechRate * 5, kSpeechRate, 0.1F);
  const SpeechLevels levels(recording);
  // One loud second in twenty must not pull the quiet level away from the noise.
  EXPECT_NEAR(levels.quiet_level(), 0.01F, 0.003F);

  EXPECT_THAT(levels.audible_parts(seconds(10, 20)), ::testing::IsEmpty());
  const auto tone = levels.audible_parts(seconds(4, 6));
  ASSERT_EQ(tone.size(), 1U);
  EXPECT_NEAR(tone[0].begin, kSpeechRate * 5, 320);
  EXPECT_NEAR(tone[0].end, kSpeechRate * 6, 320);

  const SpeechLevels silence(Samples(kSpeechRate * 30));
  EXPECT_EQ(silence.quiet_level(), 0);
  EXPECT_THAT(silence.audible_parts(seconds(0, 30)), ::testing::IsEmpty());
  // An empty recording may be asked about a range it does not have.
  EXPECT_THAT(SpeechLevels({}).audible_parts(seconds(0, 1)), ::testing::IsEmpty());
}

// The one-second gaps at 3s and 9s are bridged, while the three seconds from 5s to 8s split the
// parts.
TEST(SignalLevel, PartsAreSplitWhereTwoSecondsAreQuiet) {
  Samples recording(kSpeechRate * 20);
  for (const std::size_t second : {2, 4, 8, 10})
    add_tone(recording, kSpeechRate * second, kSpeechRate, 0.1F);
  EXPECT_THAT(SpeechLevels(recording).audible_parts(seconds(0, 20)),
              ::testing::ElementsAre(Seconds(2U, 5U), Seconds(8U, 11U)));
}

TEST(SignalLevel, QuietSpeechInASilentRecordingCounts) {
  Samples recording(kSpeechRate * 60);
  // This tone is weaker than the 0.01 noise that the first test treats as quiet, but here it
  // stands against silence.
  add_tone(recording, kSpeechRate * 30, kSpeechRate / 2, 0.002F);
  EXPECT_THAT(SpeechLevels(recording).audible_parts(seconds(0, 60)), ::testing::SizeIs(1));
}

TEST(SignalLevel, AHumFarLouderThanTheSpeechHidesNone) {
  Samples recording = noise(kSpeechRate * 20, 0.005F);
  // The hum at 50 Hz has four times the amplitude of the tone, so judging by plain loudness would
  // miss the tone.
  add_tone(recording, 0, recording.size(), 0.2F, 50);
  add_tone(recording, kSpeechRate * 5, kSpeechRate, 0.05F);
  const SpeechLevels levels(recording);
  const auto tone = levels.audible_parts(seconds(0, 20));
  ASSERT_EQ(tone.size(), 1U);
  EXPECT_NEAR(tone[0].begin, kSpeechRate * 5, 320);
  EXPECT_NEAR(tone[0].end, kSpeechRate * 6, 320);
  // From the first sample on, the hum itself is not heard.
  EXPECT_THAT(levels.audible_parts(seconds(0, 4)), ::testing::IsEmpty());
}

}  // namespace
}  // namespace dorsk
