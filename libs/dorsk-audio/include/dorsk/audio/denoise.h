#pragma once

#include <memory>

#include "dorsk/core/stages.h"

namespace dorsk::audio {

/// RNNoise, at any rate and in blocks of any length. Its output lags by 30 ms.
std::unique_ptr<Denoiser> create_rnnoise_denoiser();

/// Denoises a whole recording at `kSpeechRate` in place, a few seconds at a time, making up for the
/// denoiser's delay: nothing is shifted and the end is not lost. A stop leaves the rest as it was.
void denoise_recording(Denoiser& denoiser, std::span<float> samples, std::stop_token stop = {});

}  // namespace dorsk::audio
