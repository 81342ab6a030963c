/*
 * Hands windows from the lanes to the transcription thread through two queues under one lock,
 * finals ahead of partials.
 */
#include "live/chunk_queue.h"

#include <algorithm>

namespace dorsk::pipeline {

bool ChunkQueue::send(Message message) {
  auto state = state_.lock();
  if (state->closed) return false;
  auto& partials = state->partials;
  // There is at most one partial for each seq; a newer one takes over its place in line.
  const auto outdated = std::ranges::find(partials, message->seq, &ChunkMessage::seq);
  if (message->is_final) {
    if (outdated != partials.end()) partials.erase(outdated);
    state->finals.push_back(std::move(message));
  } else if (outdated != partials.end()) {
    *outdated = std::move(message);
  } else {
    partials.push_back(std::move(message));
  }
  changed_.notify_one();
  return true;
}

ChunkQueue::Message ChunkQueue::next() {
  auto state = state_.lock();
  changed_.wait(
      state, [&] { return state->closed || !state->finals.empty() || !state->partials.empty(); });
  // A final is only looked at here, while a partial is removed at once.
  if (!state->finals.empty()) return state->finals.front();
  if (state->partials.empty()) return nullptr;
  Message partial = std::move(state->partials.front());
  state->partials.pop_front();
  return partial;
}

void ChunkQueue::finish_final() { state_.lock()->finals.pop_front(); }

bool ChunkQueue::has_final() const { return !state_.lock()->finals.empty(); }

void ChunkQueue::close() {
  // Closing has to work even after a thread panicked holding the lock, or waiters would never
  // wake.
  state_.lock_ignoring_poison()->closed = true;
  changed_.notify_all();
}

std::deque<ChunkQueue::Message> ChunkQueue::take_finals() {
  // Swapping the whole state closes and empties in one step; waiting partials are dropped.
  State taken = state_.exchange({.closed = true});
  changed_.notify_all();
  return std::move(taken.finals);
}

}  // namespace dorsk::pipeline
