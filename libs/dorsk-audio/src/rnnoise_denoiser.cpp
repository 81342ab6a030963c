#include <algorithm>

#include "block_buffer.h"
#include "dorsk/audio/denoise.h"
#include "dorsk/audio/dsp.h"
#include "dorsk/base/panic.h"
#include "dorsk/base/scope.h"
#include "rnnoise.h"

namespace dorsk::audio {
namespace {

constexpr std::uint32_t kSuppressorFrame = 480;
constexpr std::size_t kSuppressorLagFrames = 2;
constexpr float kScale = 32768;

/// The samples of 10 ms, as nearly as the rate allows.
std::uint32_t frame_size(std::uint32_t rate) { return std::max(rate / 100, 1U); }

class RnnoiseDenoiser final : public Denoiser {
 public:
  RnnoiseDenoiser() {
    if (!state_) panic("cannot create the RNNoise state");
  }

  Samples process(SampleView samples, std::uint32_t rate) override {
    if (samples.empty() || rate == 0) return Samples(samples.size());
    if (rate != rate_) restart(rate);
    input_.push(samples, [&](SampleView frame) { suppress(frame); });
    const auto end = output_.begin() + std::ssize(samples);
    Samples cleaned(output_.begin(), end);
    output_.erase(output_.begin(), end);
    return cleaned;
  }

  /// The suppressor's own lag, and a frame more for gathering and interpolating.
  std::size_t delay(std::uint32_t rate) const override {
    return (kSuppressorLagFrames + 1) * frame_size(rate);
  }

 private:
  void restart(std::uint32_t rate) {
    rate_ = rate;
    input_ = BlockBuffer(frame_size(rate));
    // Stands in for an incomplete frame, which waits for the next call: padding it would cut a
    // hole into the speech.
    output_.assign(frame_size(rate) - 1, 0);
    previous_sample_ = 0;
  }

  void suppress(SampleView frame) {
    // Starting one sample early lets the interpolation run smoothly across the frame's edge.
    Samples joined{std::exchange(previous_sample_, frame.back())};
    joined.insert(joined.end(), frame.begin(), frame.end());
    Samples wide = resample_linear(joined, frame_size(rate_), kSuppressorFrame);
    wide.resize(kSuppressorFrame);

    for (float& sample : wide) sample *= kScale;
    rnnoise_process_frame(state_.get(), wide.data(), wide.data());
    for (float sample : resample_linear(wide, kSuppressorFrame, frame_size(rate_))) {
      output_.push_back(sample / kScale);
    }
  }

  CHandle<DenoiseState, rnnoise_destroy> state_{rnnoise_create(nullptr)};
  std::uint32_t rate_ = 0;
  BlockBuffer input_{1};
  Samples output_;
  float previous_sample_ = 0;
};

}  // namespace

std::unique_ptr<Denoiser> create_rnnoise_denoiser() { return std::make_unique<RnnoiseDenoiser>(); }

}  // namespace dorsk::audio
