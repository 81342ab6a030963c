/*
 * Checks the signal helpers with tones and tiny hand-computed blocks: the streaming resampler, the
 * one-shot downmix and linear resampling, and the level normalisation. Levels are compared in
 * decibels, where a sine of amplitude 1 lies near -3.
 */
#include "dorsk/audio/dsp.h"

#include "dorsk/testing/assets.h"
#include "dorsk/testing/testing.h"

namespace dorsk::audio {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using testing::level_db;
using testing::sine;

// The block size must divide the input's length, or the last piece would reach past the end.
Samples resample_in_blocks(const Samples& input, std::size_t block) {
  Resampler resampler;
  Samples output;
  for (auto at = input.begin(); at != input.end(); at += static_cast<std::ptrdiff_t>(block)) {
    const Samples piece =
        resampler.resample_frame({{at, at + static_cast<std::ptrdiff_t>(block)}, 0s, 48000, 1});
    output.insert(output.end(), piece.begin(), piece.end());
  }
  return output;
}

TEST(Resampler, KeepsSpeechAndRemovesWhatWouldAlias) {
  const auto gain_db = [](double hertz) {
    const Samples input = sine(hertz, 48000, 48000);
    // Leaves out the first 10 ms of output, in which the filter is still filling.
    return level_db(SampleView(resample_in_blocks(input, 480)).subspan(160)) - level_db(input);
  };
  EXPECT_NEAR(gain_db(1000), 0, 0.1);
  // At 16 kHz nothing above 8 kHz can be represented: 12 kHz would fold back to 4 kHz, in the
  // middle of speech.
  EXPECT_LT(gain_db(12000), -60);
}

TEST(Resampler, BlockBordersLeaveNoTrace) {
  const Samples input = sine(440, 48000, 4800);
  // Pointwise also requires equal lengths, so a sample lost at a border fails too.
  EXPECT_THAT(resample_in_blocks(input, 30),
              ::testing::Pointwise(::testing::FloatNear(1e-6F), resample_in_blocks(input, 4800)));
}

TEST(Dsp, HandlesTheEdgesOfABlock) {
  // An incomplete last group is averaged over the samples it has: (1 + 3) / 2 = 2, then 5 alone.
  EXPECT_THAT(downmix_to_mono(Samples{1, 3, 5}, 2), ElementsAre(2, 5));
  EXPECT_THAT(downmix_to_mono(Samples{1, 3, 5, 7}, 3), ElementsAre(3, 7));
  // Past the last input sample there is nothing to interpolate towards, so its value is held.
  EXPECT_THAT(resample_linear(Samples{0, 3}, 16000, 48000), ElementsAre(0, 1, 2, 3, 3, 3));
  EXPECT_THAT(resample_linear(Samples{1, 2}, 0, 16000), ElementsAre());
}

TEST(NormalizeSpeechLevel, ReachesTheTargetWithinItsLimits) {
  const auto level_after = [](Samples samples) {
    normalize_speech_level(samples);
    return level_db(SampleView(samples).first(16000));
  };
  Samples mostly_silent = sine(1000, 16000, 16000, 0.05F);
  // One second of tone near -29 dB, then nine of silence. Averaging over all ten would read 10 dB
  // too low, and the tone would end near -10 instead of -20.
  mostly_silent.resize(160000);
  EXPECT_NEAR(level_after(mostly_silent), -20, 0.2);
  EXPECT_NEAR(level_after(sine(1000, 16000, 16000, 0.9F)), -20, 0.2);
  const Samples faint = sine(1000, 16000, 16000, 0.003F);
  // The tone lies near -53 dB and would need 33 dB to reach the target, but the gain stops at 20.
  EXPECT_NEAR(level_after(faint) - level_db(faint), 20, 0.3);

  Samples click = sine(1000, 16000, 16000, 0.02F);
  click[8000] = 0.5F;
  normalize_speech_level(click);
  // The quiet tone asks for about 17 dB, which would lift the click to over three times full
  // scale. The peak is held at 0.891, 1 dB below full scale.
  EXPECT_FLOAT_EQ(click[8000], 0.891F);

  // A constant offset carries no sound. Once it is removed nothing is left to amplify, and the
  // result must be exactly zero.
  Samples offset(1000, 0.3F);
  normalize_speech_level(offset);
  EXPECT_THAT(offset, Each(0));
}

}  // namespace
}  // namespace dorsk::audio
