#include "dorsk/sherpa/stages.h"
#include "model_checks.h"
#include "toolkit.h"

namespace dorsk::sherpa {
namespace {

// The toolkit's offline denoiser starts afresh at every call, and a live block is shorter than
// one of its frames. The online one carries its state on, and needs no copies of a long file.
using Handle = CHandle<const SherpaOnnxOnlineSpeechDenoiser, SherpaOnnxDestroyOnlineSpeechDenoiser>;
using DenoisedAudio = CHandle<const SherpaOnnxDenoisedAudio, SherpaOnnxDestroyDenoisedAudio>;

/// The most that the model holds back: one of its frames.
constexpr std::size_t kDelay = 512;

class GtcrnDenoiser final : public Denoiser {
 public:
  explicit GtcrnDenoiser(Handle handle) : handle_(std::move(handle)) {}

  std::size_t delay(std::uint32_t rate) const override { return rate == kSpeechRate ? kDelay : 0; }

  Samples process(SampleView samples, std::uint32_t rate) override {
    if (samples.empty() || rate != kSpeechRate) return {samples.begin(), samples.end()};
    const DenoisedAudio clean(SherpaOnnxOnlineSpeechDenoiserRun(
        handle_.get(), samples.data(), toolkit_count(samples), kSpeechRate));
    if (clean) ready_.insert(ready_.end(), clean->samples, clean->samples + clean->n);
    if (ready_.size() < samples.size()) return {samples.begin(), samples.end()};

    const auto end = ready_.begin() + std::ssize(samples);
    Samples block(ready_.begin(), end);
    ready_.erase(ready_.begin(), end);
    return block;
  }

 private:
  Handle handle_;
  Samples ready_ = Samples(kDelay);
};

}  // namespace

CoreResult<std::unique_ptr<Denoiser>> create_gtcrn_denoiser(const Path& model) {
  if (contains(model.native(), '\0')) {
    return engine_failure("denoiser model path has an interior NUL");
  }
  const SherpaOnnxOnlineSpeechDenoiserConfig config{
      .model = {.gtcrn = {model.c_str()}, .num_threads = 1, .provider = kCpu}};
  Handle handle =
      create_checked<Handle>(check_gtcrn(model), SherpaOnnxCreateOnlineSpeechDenoiser, config);
  if (!handle) return engine_failure("gtcrn: failed to load denoiser model {}", model.string());
  return std::make_unique<GtcrnDenoiser>(std::move(handle));
}

}  // namespace dorsk::sherpa
