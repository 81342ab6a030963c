/*
 * Passes frames through a queue under one lock, where pushing and closing wake the consumers that
 * wait in `recv_frame`.
 */
#include "dorsk/core/frame_channel.h"

namespace dorsk {

FrameChannel::FrameChannel(std::size_t capacity) : capacity_(capacity) {
  // With no capacity, the first push would call `pop_front` on an empty queue.
  if (capacity == 0) panic("a frame channel needs room for a frame");
}

void FrameChannel::push_frame(AudioFrame frame) {
  auto state = state_.lock();
  if (state->closed) return;
  if (state->queue.size() == capacity_) state->queue.pop_front();
  state->queue.push_back(std::move(frame));
  state
      .unlock();  // Or the consumer would wake only to wait for the lock, a hundred times a second.
  wake_up_.notify_one();
}

void FrameChannel::close_frame_channel() {
  auto state = state_.lock_ignoring_poison();
  state->closed = true;
  // Every waiting consumer has to learn of the end, whereas a new frame serves only one.
  wake_up_.notify_all();
}

std::optional<AudioFrame> FrameChannel::recv_frame(std::stop_token stop) {
  auto state = state_.lock();
  // The result is not needed, as `pop` tells the cases apart: a frame still queued is delivered
  // even after a stop request.
  wake_up_.wait(state, std::move(stop), [&] { return state->closed || !state->queue.empty(); });
  return state->pop();
}

std::optional<AudioFrame> FrameChannel::try_recv_frame() { return state_.lock()->pop(); }

std::optional<AudioFrame> FrameChannel::State::pop() {
  if (queue.empty()) return std::nullopt;
  AudioFrame frame = std::move(queue.front());
  queue.pop_front();
  return frame;
}

}  // namespace dorsk
