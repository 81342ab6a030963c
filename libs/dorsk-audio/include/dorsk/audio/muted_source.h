#pragma once

#include <atomic>
#include <memory>

#include "dorsk/core/audio.h"

namespace dorsk::audio {

/// Silences the frames of another source while a flag is set. They keep their length and time, so
/// the timeline runs on.
class MutedSource final : public AudioSource {
 public:
  MutedSource(std::unique_ptr<AudioSource> inner, std::shared_ptr<const std::atomic<bool>> muted)
      : inner_(std::move(inner)), muted_(std::move(muted)) {}

  SourceInfo info() const override { return inner_->info(); }
  CoreResult<std::optional<AudioFrame>> next_frame(std::stop_token stop) override;

 private:
  std::unique_ptr<AudioSource> inner_;
  std::shared_ptr<const std::atomic<bool>> muted_;
};

}  // namespace dorsk::audio
