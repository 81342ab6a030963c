#include "dorsk/core/signal_level.h"

#include <cmath>
#include <random>

#include "dorsk/testing/testing.h"

namespace dorsk {
namespace {

Samples noise(std::size_t count, float level, unsigned seed = 1) {
  std::mt19937 random(seed);
  std::normal_distribution<float> gauss(0, level);
  Samples samples(count);
  for (float& sample : samples) sample = gauss(random);
  return samples;
}

void add_tone(Samples& samples, std::size_t from, std::size_t count, float amplitude) {
  for (std::size_t i = from; i < from + count; ++i)
    samples[i] += amplitude * std::sin(0.1F * static_cast<float>(i));
}

TEST(SignalLevel, SpeechRisesAboveTheFloorAndNoiseOrSilenceDoNot) {
  Samples recording = noise(kSpeechRate * 20, 0.01F);
  add_tone(recording, kSpeechRate * 5, kSpeechRate, 0.1F);
  const float floor = noise_floor(recording);
  EXPECT_NEAR(floor, 0.01F, 0.003F);

  const SampleView all(recording);
  EXPECT_FALSE(audible_part(all.subspan(kSpeechRate * 10, kSpeechRate * 10), floor));
  const auto tone = audible_part(all.subspan(kSpeechRate * 4, kSpeechRate * 2), floor);
  ASSERT_TRUE(tone);
  EXPECT_NEAR(tone->begin, kSpeechRate, 320);
  EXPECT_NEAR(tone->end, kSpeechRate * 2, 320);

  const Samples silence(kSpeechRate * 30);
  EXPECT_EQ(noise_floor(silence), 0);
  EXPECT_FALSE(audible_part(silence, 0));
  EXPECT_FALSE(audible_part({}, 0));
}

TEST(SignalLevel, QuietSpeechInASilentRecordingCounts) {
  Samples recording(kSpeechRate * 60);
  add_tone(recording, kSpeechRate * 30, kSpeechRate / 2, 0.002F);
  EXPECT_TRUE(audible_part(recording, noise_floor(recording)));
}

}  // namespace
}  // namespace dorsk
