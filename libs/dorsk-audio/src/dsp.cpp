/*
 * Brings sound to one channel, one rate and an even level. For a stream, Resampler mixes each
 * frame down, filters it if the rate falls and then interpolates; only the filter carries samples
 * over to the next frame. Levelling works in place on a whole buffer, because it must know the
 * loudest part before it can choose a gain.
 */
#include "dorsk/audio/dsp.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <utility>

namespace dorsk::audio {
namespace {

// Odd, so that the filter has a middle tap to be symmetric about.
constexpr std::size_t kTapCount = 63;

// The values must not be empty, or this divides by zero.
float mean(SampleView values) {
  return std::accumulate(values.begin(), values.end(), 0.0F) / static_cast<float>(values.size());
}

/// A first-order high-pass with its corner at 70 Hz.
void block_dc(std::span<float> samples) {
  constexpr float kAlpha = 0.9732465F;
  // In digital silence the output would decay into denormal numbers, which are very slow.
  constexpr float kNegligible = 1e-20F;
  // Starting from the first sample makes the first output 0, so a constant offset causes no jump
  // at the start.
  float previous_in = samples.front();
  float out = 0;
  for (float& sample : samples) {
    out = kAlpha * (out + sample - previous_in);
    // The output feeds back into itself, so without this reset one NaN or infinity would spoil
    // everything after it.
    if (!std::isfinite(out) || std::abs(out) < kNegligible) out = 0;
    previous_in = std::exchange(sample, out);
  }
}

/// The mean square of every 20 ms.
Samples frame_energies(SampleView samples) {
  constexpr std::size_t kFrameSize = 320;
  Samples energies;
  for (std::size_t at = 0; at < samples.size(); at += kFrameSize) {
    const SampleView frame = samples.subspan(at, std::min(kFrameSize, samples.size() - at));
    energies.push_back(std::inner_product(frame.begin(), frame.end(), frame.begin(), 0.0F) /
                       static_cast<float>(frame.size()));
  }
  return energies;
}

}  // namespace

// Five samples in two channels give three: two means, and the fifth sample alone. A channel count
// of 0 is treated as mono.
Samples downmix_to_mono(SampleView interleaved, std::uint16_t channels) {
  if (channels <= 1) return {interleaved.begin(), interleaved.end()};
  Samples mono(interleaved.size() / channels);
  if (channels == 2) {  // By far the most common, and vectorisable in this form.
    for (std::size_t i = 0; i < mono.size(); ++i) {
      mono[i] = (interleaved[2 * i] + interleaved[2 * i + 1]) / 2;
    }
  } else {
    for (std::size_t i = 0; i < mono.size(); ++i) {
      mono[i] = mean(interleaved.subspan(i * channels, channels));
    }
  }
  if (const std::size_t rest = interleaved.size() % channels) {
    mono.push_back(mean(interleaved.last(rest)));
  }
  return mono;
}

Samples resample_linear(SampleView samples, std::uint32_t from_rate, std::uint32_t to_rate) {
  if (samples.empty() || from_rate == 0 || to_rate == 0) return {};
  if (from_rate == to_rate) return {samples.begin(), samples.end()};
  const double ratio = static_cast<double>(to_rate) / from_rate;
  const auto last = std::ssize(samples) - 1;
  // From 48000 to 16000 the ratio is 1/3, so 480 samples become 160 and output i is read at
  // position 3i.
  Samples out(std::llround(ratio * static_cast<double>(samples.size())));
  for (std::ptrdiff_t i = 0; i < std::ssize(out); ++i) {
    const double position = static_cast<double>(i) / ratio;
    const auto before = static_cast<std::ptrdiff_t>(position);
    // When the rate goes up, the final positions lie past the last sample, which is then held.
    // Doubling two samples reads positions 0, 0.5, 1 and 1.5, and the last of these repeats the
    // second sample.
    const double x0 = samples[std::min(before, last)];
    const double x1 = samples[std::min(before + 1, last)];
    out[i] = static_cast<float>(x0 + (position - static_cast<double>(before)) * (x1 - x0));
  }
  return out;
}

Samples Resampler::resample_frame(const AudioFrame& frame) {
  Samples mono = downmix_to_mono(frame.samples, frame.channels);
  // Frequencies above half the target rate would fold back as false tones, so they are removed
  // before interpolation.
  if (frame.sample_rate > target_rate_) {
    if (designed_for_ != frame.sample_rate) design_filter(frame.sample_rate);
    mono = filter(mono);
  }
  return resample_linear(mono, frame.sample_rate, target_rate_);
}

/// A Hann-windowed sinc that cuts off just below half the target rate.
void Resampler::design_filter(std::uint32_t input_rate) {
  constexpr float kPi = std::numbers::pi_v<float>;
  constexpr float kSpan = kTapCount - 1;
  // A fraction of the input rate: from 48000 to 16000 it is 0.15, or 7200 Hz, below the limit of
  // 8000 Hz.
  const float cutoff = static_cast<float>(target_rate_) * 0.45F / static_cast<float>(input_rate);
  taps_.resize(kTapCount);
  for (std::size_t i = 0; i < kTapCount; ++i) {
    const float t = static_cast<float>(i) - kSpan / 2;
    const float sinc = t == 0 ? 2 * cutoff : std::sin(2 * kPi * cutoff * t) / (kPi * t);
    taps_[i] = sinc * (0.5F - 0.5F * std::cos(2 * kPi * static_cast<float>(i) / kSpan));
  }
  // With taps that add up to 1, filtering leaves the level of low frequencies unchanged.
  if (const float sum = std::accumulate(taps_.begin(), taps_.end(), 0.0F); sum != 0) {
    for (float& tap : taps_) tap /= sum;
  }
  // Samples kept at the old rate would not fit the new taps, so the filter starts again from
  // silence.
  history_.assign(kTapCount - 1, 0);
  designed_for_ = input_rate;
}

// Between calls history_ holds the last 62 input samples. With a block of n added it has n + 62,
// just enough for the highest index, n - 1 + 62. The output is as long as the block and lags by 31
// input samples.
Samples Resampler::filter(SampleView block) {
  history_.insert(history_.end(), block.begin(), block.end());
  Samples out(block.size());
  for (std::size_t k = 0; k < kTapCount; ++k) {
    const float tap = taps_[k];
    for (std::size_t i = 0; i < out.size(); ++i) out[i] += tap * history_[i + k];
  }
  history_.erase(history_.begin(), history_.begin() + std::ssize(block));
  return out;
}

void normalize_speech_level(std::span<float> samples) {
  constexpr float kSilence = 1e-6F;
  constexpr float kSpeechRange = 0.00316F;  // Frames within 25 dB of the loudest carry speech.
  constexpr float kTargetRms = 0.1F;
  constexpr float kMaxGain = 10;
  constexpr float kMaxPeak = 0.891F;

  if (samples.empty()) return;
  // Must come before measuring, or rumble and offset would count as speech energy.
  block_dc(samples);
  Samples energies = frame_energies(samples);
  const float loudest = std::ranges::max(energies);
  // The loudest frame has an RMS of 0.001 or less, and amplifying it would mostly raise noise.
  // Returning here also keeps the divisors below above zero.
  if (loudest <= kSilence) return;
  std::erase_if(energies, [&](float energy) { return energy < loudest * kSpeechRange; });

  float peak = 0;
  for (float sample : samples) peak = std::max(peak, std::abs(sample));
  // The strictest limit wins: speech at an RMS of 0.02 with a peak of 0.3 allows 5, 10 and 2.97,
  // so the gain is 2.97.
  const float gain = std::min({kTargetRms / std::sqrt(mean(energies)), kMaxGain, kMaxPeak / peak});
  for (float& sample : samples) sample *= gain;
}

}  // namespace dorsk::audio
