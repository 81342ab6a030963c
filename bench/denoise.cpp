// Prints the time of denoising speech in live blocks over that of the bare RNNoise calls.

#include "dorsk/audio/denoise.h"

#include <ctime>

#include "../libs/dorsk-audio/src/rnnoise.h"
#include "dorsk/audio/dsp.h"
#include "dorsk/base/scope.h"
#include "dorsk/testing/assets.h"

int main() {
  using namespace dorsk;
  constexpr std::size_t kBlock = kSpeechRate / 100;
  const Samples speech = testing::speech("jfk");
  Samples wide = audio::resample_linear(speech, kSpeechRate, 3 * kSpeechRate);
  for (float& sample : wide) sample *= 32768;

  const auto denoiser = audio::create_rnnoise_denoiser();
  const CHandle<DenoiseState, rnnoise_destroy> state(rnnoise_create(nullptr));
  Samples out(3 * kBlock);
  std::clock_t ours = 0;
  std::clock_t bare = 0;
  // They take turns, so that a noisy moment hits them alike.
  for (std::size_t at = 0; at + kBlock <= speech.size(); at += kBlock) {
    const std::clock_t start = std::clock();
    denoiser->process(SampleView(speech).subspan(at, kBlock), kSpeechRate);
    const std::clock_t between = std::clock();
    rnnoise_process_frame(state.get(), out.data(), &wide[3 * at]);
    ours += between - start;
    bare += std::clock() - between;
  }
  fmt::print("{}\n", static_cast<double>(ours) / static_cast<double>(bare));
}
