#include <algorithm>

#include "dorsk/audio/denoise.h"

namespace dorsk::audio {

void denoise_recording(Denoiser& denoiser, std::span<float> samples, std::stop_token stop) {
  constexpr std::size_t kBlock = std::size_t{10} * kSpeechRate;
  const std::size_t delay = denoiser.delay(kSpeechRate);

  // Writing trails reading by the delay, so no sample is overwritten before it has been read.
  std::size_t to_skip = delay;
  auto written = samples.begin();
  const auto clean = [&](SampleView block) {
    const Samples cleaned = denoiser.process(block, kSpeechRate);
    const std::size_t skipped = std::min(to_skip, cleaned.size());
    to_skip -= skipped;
    written = std::ranges::copy(SampleView(cleaned).subspan(skipped), written).out;
  };
  for (std::size_t at = 0; at < samples.size(); at += kBlock) {
    if (stop.stop_requested()) return;
    clean(samples.subspan(at, std::min(kBlock, samples.size() - at)));
  }
  if (delay > 0) clean(Samples(delay));
}

}  // namespace dorsk::audio
