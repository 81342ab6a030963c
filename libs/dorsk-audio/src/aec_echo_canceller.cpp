/*
 * Cancels echo by running WebRTC's audio processing over mono chunks of 10 ms. The reference is
 * processed as soon as it fills a chunk, while microphone samples wait in a buffer until a fixed
 * lead has gathered behind them. Both directions share one processor, so a capture call can only
 * draw on reference sound pushed before it.
 */
#include <modules/audio_processing/include/audio_processing.h>
#include <rtc_base/logging.h>

#include <mutex>

#include "block_buffer.h"
#include "dorsk/audio/echo.h"
#include "dorsk/base/environment.h"
#include "dorsk/base/numbers.h"
#include "dorsk/base/text.h"

namespace dorsk::audio {
namespace {

using Processor = webrtc::AudioProcessing;

// WebRTC takes 10 ms per call; at 16 kHz that is 160 samples.
constexpr std::size_t kChunk = kSpeechRate / 100;
const webrtc::StreamConfig kMono(kSpeechRate, 1);

// Counted in samples: at 16 kHz the default of 150 ms gives 150 * 16 = 2400. A value that does not
// parse or needs more than 32 bits falls back to the default, and the limit also keeps the product
// within 64 bits.
std::size_t reference_lead() {
  constexpr std::uint64_t kDefaultMillis = 150;
  const auto millis = parse_u64(trim(env_var("DORSK_AEC_REFERENCE_LEAD_MS").value_or("")));
  const bool usable = millis && *millis <= std::numeric_limits<std::uint32_t>::max();
  return (usable ? *millis : kDefaultMillis) * (kSpeechRate / 1000);
}

/// Every stage not named here is off.
Processor::Config processing_config() {
  Processor::Config config;
  config.pipeline.maximum_internal_processing_rate = 48000;
  config.high_pass_filter.enabled = true;
  config.echo_canceller.enabled = true;
  config.echo_canceller.enforce_high_pass_filtering = false;
  config.noise_suppression.enabled = true;
  config.noise_suppression.level = Processor::Config::NoiseSuppression::kHigh;
  config.gain_controller1.analog_gain_controller.enabled = false;
  return config;
}

class AecEchoCanceller final : public EchoCanceller {
 public:
  AecEchoCanceller(rtc::scoped_refptr<Processor> processor, std::size_t lead)
      : processor_(std::move(processor)), near_(kChunk, lead) {}

  void push_reference(SampleView samples) override {
    far_.push(samples, [&](std::span<float> chunk) {
      float* channel = chunk.data();
      // The output overwrites the chunk and is dropped; the call matters for what the processor
      // learns from it.
      processor_->ProcessReverseStream(&channel, kMono, kMono, &channel);
    });
  }

  // Only whole chunks come out, so the result can be empty or differ in length from the input.
  // With a lead of 2400 and chunks of 160, the first output needs 2560 samples.
  Samples process_capture(SampleView samples) override {
    Samples cleaned;
    near_.push(samples, [&](std::span<float> chunk) {
      float* channel = chunk.data();
      if (processor_->ProcessStream(&channel, kMono, kMono, &channel) == Processor::kNoError) {
        cleaned.insert(cleaned.end(), chunk.begin(), chunk.end());
      }
    });
    return cleaned;
  }

 private:
  rtc::scoped_refptr<Processor> processor_;
  BlockBuffer far_{kChunk};
  BlockBuffer near_;
};

}  // namespace

CoreResult<std::unique_ptr<EchoCanceller>> create_echo_canceller() {
  // The log setting belongs to the whole process, so one call serves every canceller.
  static std::once_flag silenced;
  std::call_once(silenced, rtc::LogMessage::SetLogToStderr, false);

  auto processor = webrtc::AudioProcessingBuilder().SetConfig(processing_config()).Create();
  // The builder gives no reason when it fails.
  if (!processor) {
    return audio_failure("create AEC processor: WebRTC AudioProcessing error: Null pointer");
  }
  return std::make_unique<AecEchoCanceller>(std::move(processor), reference_lead());
}

}  // namespace dorsk::audio
