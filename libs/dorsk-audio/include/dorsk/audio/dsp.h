#pragma once

#include "dorsk/core/audio.h"

namespace dorsk::audio {

/// The mean of each group of `channels` samples; an incomplete last group counts with what it has.
Samples downmix_to_mono(SampleView interleaved, std::uint16_t channels);

/// Interpolates one block by itself, without filtering. A rate of 0 gives no samples.
Samples resample_linear(SampleView samples, std::uint32_t from_rate, std::uint32_t to_rate);

/// Brings the frames of one stream to mono at one rate, low-pass filtering when the rate goes down.
class Resampler {
 public:
  explicit Resampler(std::uint32_t target_rate = kSpeechRate) : target_rate_(target_rate) {}

  Samples resample_frame(const AudioFrame& frame);

 private:
  void design_filter(std::uint32_t input_rate);
  Samples filter(SampleView block);

  std::uint32_t target_rate_;
  std::uint32_t designed_for_ = 0;
  Samples taps_;
  Samples history_;
};

/// Removes rumble from mono speech at `kSpeechRate` and brings it to the level the engines like:
/// an RMS of 0.1, amplified by at most 20 dB and never into clipping.
void normalize_speech_level(std::span<float> samples);

}  // namespace dorsk::audio
