#pragma once

#include "dorsk/base/thread.h"
#include "dorsk/core/frame_channel.h"

namespace dorsk::audio {

/// The thread of a tee. Stopping or destroying it closes both branches and releases the source,
/// even one that has stalled.
using TeeHandle = Thread;

struct Tee {
  TeeHandle handle;
  std::shared_ptr<FrameChannel> first;
  std::shared_ptr<FrameChannel> second;
};

/// Passes every frame of `source` to two branches. It waits for neither: a branch that is not read
/// loses its oldest frames. Both end when the source ends or fails.
Tee spawn_tee(std::unique_ptr<AudioSource> source);

/// Reads one branch of a tee.
class BranchSource final : public AudioSource {
 public:
  BranchSource(SourceInfo info, std::shared_ptr<FrameChannel> channel)
      : info_(std::move(info)), channel_(std::move(channel)) {}

  SourceInfo info() const override { return info_; }
  CoreResult<std::optional<AudioFrame>> next_frame(std::stop_token stop) override {
    return channel_->recv_frame(std::move(stop));
  }

 private:
  SourceInfo info_;
  std::shared_ptr<FrameChannel> channel_;
};

}  // namespace dorsk::audio
