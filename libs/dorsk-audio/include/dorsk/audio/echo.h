#pragma once

#include <memory>

#include "dorsk/audio/dsp.h"
#include "dorsk/core/frame_channel.h"
#include "dorsk/core/stages.h"

namespace dorsk::audio {

/// WebRTC's AEC3 with its high-pass filter and noise suppressor. An echo can only be cancelled
/// after its reference has been heard, so the microphone is held back: by 150 ms, or by
/// `DORSK_AEC_REFERENCE_LEAD_MS`.
CoreResult<std::unique_ptr<EchoCanceller>> create_echo_canceller();

/// Serves when the real canceller cannot be created.
class PassThroughEchoCanceller final : public EchoCanceller {
 public:
  void push_reference(SampleView) override {}
  Samples process_capture(SampleView samples) override { return {samples.begin(), samples.end()}; }
};

/// The microphone without what the loudspeakers play, mono at `kSpeechRate`. It never waits for
/// the reference: when that stalls or ends, the microphone goes on alone.
class EchoCancelledSource final : public AudioSource {
 public:
  EchoCancelledSource(std::unique_ptr<AudioSource> mic, std::shared_ptr<FrameChannel> reference,
                      std::unique_ptr<EchoCanceller> canceller)
      : mic_(std::move(mic)), reference_(std::move(reference)), canceller_(std::move(canceller)) {}

  SourceInfo info() const override { return mic_->info(); }
  CoreResult<std::optional<AudioFrame>> next_frame(std::stop_token stop) override;

 private:
  std::unique_ptr<AudioSource> mic_;
  std::shared_ptr<FrameChannel> reference_;
  std::unique_ptr<EchoCanceller> canceller_;
  Resampler mic_resampler_;
  Resampler reference_resampler_;
};

}  // namespace dorsk::audio
