#include "dorsk/audio/denoise.h"

#include <numeric>
#include <random>

#include "dorsk/testing/assets.h"
#include "dorsk/testing/testing.h"

namespace dorsk::audio {
namespace {

using testing::level_db;

/// Two seconds that begin and end in the middle of a word.
Samples cut_speech() {
  // The 32123 samples are 200 frames of 160 and 123 more, so the recording also ends inside a
  // frame.
  const Samples all = testing::speech("budget");
  return {all.begin() + 8000, all.begin() + 40123};
}

// Uses a fresh denoiser each time, so no state carries over between runs, and checks that each
// call returns as many samples as it was given.
Samples denoise_in_blocks(SampleView samples, std::size_t block, std::uint32_t rate) {
  const auto denoiser = create_rnnoise_denoiser();
  Samples cleaned;
  for (std::size_t at = 0; at < samples.size(); at += block) {
    const SampleView given = samples.subspan(at, std::min(block, samples.size() - at));
    const Samples answer = denoiser->process(given, rate);
    EXPECT_EQ(answer.size(), given.size());
    cleaned.insert(cleaned.end(), answer.begin(), answer.end());
  }
  return cleaned;
}

double correlation(SampleView a, SampleView b) {
  const auto dot = [](SampleView x, SampleView y) {
    return std::inner_product(x.begin(), x.end(), y.begin(), 0.0);
  };
  // Dividing by both energies makes a mere change of level irrelevant: equal shapes give 1. If one
  // side is all zero the result is NaN, which fails the comparisons below.
  return dot(a, b) / std::sqrt(dot(a, a) * dot(b, b));
}

TEST(Rnnoise, TheBlockSizeMakesNoDifference) {
  const Samples speech = cut_speech();
  for (std::uint32_t rate : {16000, 22050, 48000}) {
    const Samples expected = denoise_in_blocks(speech, 160, rate);
    // Without this, silence for every block size would pass as agreement.
    EXPECT_GT(level_db(expected), -60) << rate;
    // Single samples, blocks that straddle the frame borders (160, 220 and 480 samples at these
    // rates) and blocks that span several frames.
    for (std::size_t block : {1, 171, 5000}) {
      EXPECT_TRUE(denoise_in_blocks(speech, block, rate) == expected) << rate << " " << block;
    }
  }
}

TEST(Rnnoise, RemovesNoise) {
  // The default seed makes the noise the same on every run.
  std::minstd_rand random;
  std::normal_distribution<float> hiss(0, 0.02F);
  Samples noise(2 * kSpeechRate);
  std::ranges::generate(noise, [&] { return hiss(random); });
  const Samples cleaned = denoise_in_blocks(noise, 160, kSpeechRate);
  // Looks at the second half only, when the suppressor has had a second to settle on the noise.
  EXPECT_LT(level_db(SampleView(cleaned).last(kSpeechRate)), level_db(noise) - 15);
}

TEST(Rnnoise, ABlockWithoutARateComesBackSilent) {
  EXPECT_EQ(create_rnnoise_denoiser()->process(Samples(3, 0.5F), 0), Samples(3));
}

TEST(DenoiseRecording, KeepsSpeechInPlaceToItsLastSample) {
  const Samples speech = cut_speech();
  Samples cleaned = speech;
  denoise_recording(*create_rnnoise_denoiser(), cleaned);
  EXPECT_GT(correlation(speech, cleaned), 0.9);
  // The last 20 ms are checked apart, because a lost or shifted tail would hardly show in the
  // correlation of the whole.
  EXPECT_GT(correlation(SampleView(speech).last(320), SampleView(cleaned).last(320)), 0.9);
}

/// Negates its input and hands it out late.
class LateNegator final : public Denoiser {
 public:
  Samples process(SampleView samples, std::uint32_t) override {
    // The store starts with 480 zeros and never shrinks below that: a first block of 100 returns
    // 100 zeros and leaves 380 zeros and the 100 negated samples.
    for (float sample : samples) held_.push_back(-sample);
    Samples out(held_.begin(), held_.begin() + std::ssize(samples));
    held_.erase(held_.begin(), held_.begin() + std::ssize(samples));
    return out;
  }
  std::size_t delay(std::uint32_t) const override { return 480; }

 private:
  Samples held_ = Samples(480);
};

TEST(DenoiseRecording, TreatsEverySampleOnceWhateverTheLength) {
  // Empty, shorter than the delay, equal to it, and longer lengths up to one sample past 20 s.
  for (std::size_t length : {0, 100, 480, 160000, 320001}) {
    Samples samples(length);
    // Counting up makes each sample unique, so any shift shows. Floats hold whole numbers exactly
    // up to 16777216, far beyond these lengths.
    std::iota(samples.begin(), samples.end(), 1.0F);
    Samples expected = samples;
    for (float& sample : expected) sample = -sample;
    LateNegator denoiser;
    denoise_recording(denoiser, samples);
    EXPECT_TRUE(samples == expected) << length;
  }
}

}  // namespace
}  // namespace dorsk::audio
