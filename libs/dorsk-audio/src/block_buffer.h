#pragma once

#include "dorsk/core/audio.h"

namespace dorsk::audio {

/// Turns blocks of any length into the fixed frames that a signal processor wants.
class BlockBuffer {
 public:
  /// A frame is handed out only when `held_back` more samples wait behind it.
  explicit BlockBuffer(std::size_t frame_size, std::size_t held_back = 0)
      : frame_size_(frame_size), held_back_(held_back) {}

  /// Calls `consume` with each frame that `samples` completes; it may overwrite the frame.
  template <std::invocable<std::span<float>> Consume>
  void push(SampleView samples, Consume consume) {
    pending_.insert(pending_.end(), samples.begin(), samples.end());
    std::span<float> rest = pending_;
    for (; rest.size() >= frame_size_ + held_back_; rest = rest.subspan(frame_size_)) {
      consume(rest.first(frame_size_));
    }
    pending_.erase(pending_.begin(), pending_.end() - std::ssize(rest));
  }

 private:
  std::size_t frame_size_;
  std::size_t held_back_;
  Samples pending_;
};

}  // namespace dorsk::audio
