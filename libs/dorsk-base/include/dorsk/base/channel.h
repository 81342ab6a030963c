#pragma once

#include <condition_variable>
#include <deque>
#include <optional>
#include <stop_token>

#include "dorsk/base/duration.h"
#include "dorsk/base/guarded.h"

namespace dorsk {

/// An unbounded queue between threads: sending never waits and nothing is dropped. Once closed,
/// it refuses new values and still delivers those it holds.
template <class T>
class Channel {
 public:
  /// False when the channel is closed.
  bool send(T value) {
    auto state = state_.lock();
    if (state->closed) return false;
    state->queue.push_back(std::move(value));
    changed_.notify_one();
    return true;
  }

  void close() {
    auto state = state_.lock_ignoring_poison();
    state->closed = true;
    changed_.notify_all();
  }

  /// Waits for a value. None when the channel is empty and either closed or asked to stop.
  std::optional<T> receive(std::stop_token stop = {}) {
    auto state = state_.lock();
    changed_.wait(state, std::move(stop), [&] { return state->ready(); });
    return state->pop();
  }

  /// Like `receive`, and none also when `limit` has passed.
  std::optional<T> receive_for(Duration limit, std::stop_token stop = {}) {
    auto state = state_.lock();
    changed_.wait_for(state, std::move(stop), limit, [&] { return state->ready(); });
    return state->pop();
  }

  std::optional<T> try_receive() { return state_.lock()->pop(); }

  bool closed() const { return state_.lock()->closed; }
  std::size_t size() const { return state_.lock()->queue.size(); }

 private:
  struct State {
    std::deque<T> queue;
    bool closed = false;

    bool ready() const { return closed || !queue.empty(); }
    std::optional<T> pop() {
      if (queue.empty()) return std::nullopt;
      std::optional<T> value(std::move(queue.front()));
      queue.pop_front();
      return value;
    }
  };

  Guarded<State> state_;
  std::condition_variable_any changed_;
};

}  // namespace dorsk
