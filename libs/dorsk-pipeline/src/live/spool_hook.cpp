#include "live/spool_hook.h"

#include "dorsk/base/log.h"

namespace dorsk::pipeline {

bool SpoolHook::divert(const ChunkMessage& message, bool engine_stuck) {
  const auto state = state_.lock();
  return (engine_stuck || spool_.sink.chunk_count() > 0) && write(*state, message);
}

void SpoolHook::keep(const ChunkMessage& message) {
  const auto state = state_.lock();
  if (!write(*state, message)) report_gap();
}

bool SpoolHook::is_behind() const {
  const auto state = state_.lock();
  return state->buffering || spool_.sink.chunk_count() > 0;
}

bool SpoolHook::final_failed(const ChunkMessage& message, const CoreError& error) {
  const auto state = state_.lock();
  const bool may_pass =
      error.kind == CoreError::Kind::Network || error.kind == CoreError::Kind::LoginRequired;
  if (may_pass && write(*state, message)) return true;
  report_gap();
  return false;
}

void SpoolHook::final_succeeded() {
  const auto state = state_.lock();
  if (!state->buffering) return;
  // The engine answers again, but what the spool holds waits for the catch-up all the same: a chunk
  // that the spool could not take, or that was on its way while the engine was stuck, got here
  // first.
  if (const std::size_t waiting = spool_.sink.chunk_count(); waiting > 0) {
    spool_.on_status({SpoolStatus::State::Buffering, waiting});
  } else {
    state->buffering = false;
    spool_.on_status({SpoolStatus::State::Online});
  }
}

bool SpoolHook::write(State& state, const ChunkMessage& message) {
  const auto written = spool_.sink.write_chunk(message.kind, message.chunk, message.seq);
  if (written) {
    state.buffering = true;
    spool_.on_status({SpoolStatus::State::Buffering, spool_.sink.chunk_count()});
  } else if (written.error().kind == SpoolWriteError::Kind::Write) {
    print_diagnostic("dorsk: {}", written.error().text);
  }
  return written.has_value();
}

void SpoolHook::report_gap() const {
  spool_.sink.note_gap();
  spool_.on_status({SpoolStatus::State::Gap});
}

}  // namespace dorsk::pipeline
