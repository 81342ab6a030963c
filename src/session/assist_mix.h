#pragma once

#include <deque>
#include <memory>

#include "dorsk/audio/dsp.h"
#include "dorsk/core/frame_channel.h"

namespace dorsk::session {

/// A session's sources as the one stream that the realtime assistant hears: mono at 24 kHz, each
/// weighted by how loud it is. The primary tap sets the pace; a stalled secondary holds up nothing.
class AssistMixSource final : public AudioSource {
 public:
  static constexpr std::uint32_t kRate = 24000;

  /// `secondary` may be null.
  AssistMixSource(std::shared_ptr<FrameChannel> primary, std::shared_ptr<FrameChannel> secondary)
      : primary_{std::move(primary)}, secondary_{std::move(secondary)} {}

  SourceInfo info() const override { return {"Assist mix", SourceKind::Mic}; }
  CoreResult<std::optional<AudioFrame>> next_frame(std::stop_token stop) override;

 private:
  struct Tap {
    std::shared_ptr<FrameChannel> channel;
    audio::Resampler resampler{kRate};
    float envelope = 0;

    void follow(SampleView block);
  };

  /// At most `count` samples.
  Samples take_secondary(std::size_t count);

  Tap primary_;
  Tap secondary_;
  std::deque<float> backlog_;
};

}  // namespace dorsk::session
