#pragma once

#include <condition_variable>
#include <deque>

#include "dorsk/base/guarded.h"
#include "dorsk/core/audio.h"

namespace dorsk {

/// Bounded queue between capture threads and one consumer. When full it drops the oldest frame:
/// late audio is worth less than current audio. Safe to call from any thread.
class FrameChannel {
 public:
  static constexpr std::size_t kDefaultCapacity = 1024;

  /// `capacity` is at least 1.
  explicit FrameChannel(std::size_t capacity = kDefaultCapacity);

  /// Never waits for the consumer. A closed channel discards the frame.
  void push_frame(AudioFrame frame);

  /// Frames already queued are still delivered.
  void close_frame_channel();

  /// Waits for a frame. None when the channel is empty and either closed or asked to stop.
  std::optional<AudioFrame> recv_frame(std::stop_token stop = {});
  /// Does not wait: none when the channel is empty.
  std::optional<AudioFrame> try_recv_frame();

 private:
  struct State {
    std::deque<AudioFrame> queue;
    bool closed = false;

    std::optional<AudioFrame> pop();
  };

  std::size_t capacity_;
  Guarded<State> state_{PoisonText{"frame channel poisoned"}};
  std::condition_variable_any wake_up_;
};

}  // namespace dorsk
