#pragma once

// The library comes without its header.
extern "C" {
struct DenoiseState;
struct RNNModel;

/// A null model is the built-in one.
DenoiseState* rnnoise_create(RNNModel* model);
void rnnoise_destroy(DenoiseState* state);
/// Takes and gives 480 samples at 48 kHz, in 16-bit scale. Returns the probability of voice.
float rnnoise_process_frame(DenoiseState* state, float* out, const float* in);
}
