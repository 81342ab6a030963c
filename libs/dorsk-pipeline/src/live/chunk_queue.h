#pragma once

#include <condition_variable>
#include <deque>
#include <memory>

#include "dorsk/base/guarded.h"
#include "dorsk/core/stages.h"

namespace dorsk::pipeline {

struct ChunkMessage {
  SpeechChunk chunk;
  SourceKind kind = SourceKind::Mic;
  std::uint64_t seq = 0;
  bool is_final = false;
};

/// The windows that wait for the engine. Finals come first, in order, and are never dropped; of an
/// utterance's partials only the newest is kept, and none once its final is here. Safe to call from
/// any thread.
class ChunkQueue {
 public:
  using Message = std::shared_ptr<const ChunkMessage>;

  /// False when the queue is closed.
  bool send(Message message);

  /// Waits for the next window; null when the queue is closed and empty. A final stays queued
  /// until `finish_final`, so that `take_finals` also finds the one being transcribed.
  Message next();
  /// Not after `take_finals`.
  void finish_final();
  /// Whether a final waits, or is being transcribed.
  bool has_final() const;

  void close();
  /// Closes and empties the queue.
  std::deque<Message> take_finals();

 private:
  struct State {
    std::deque<Message> finals;
    std::deque<Message> partials;
    bool closed = false;
  };

  Guarded<State> state_;
  std::condition_variable_any changed_;
};

}  // namespace dorsk::pipeline
