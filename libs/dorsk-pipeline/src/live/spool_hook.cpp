#include "live/spool_hook.h"

#include "dorsk/base/log.h"

namespace dorsk::pipeline {

bool SpoolHook::divert(const ChunkMessage& message) {
  const auto state = state_.lock();
  const auto since = state->in_flight_since;
  const bool stuck = since && clock_->now() - *since >= kStuckAfter;
  if (!stuck && spool_.sink.chunk_count() == 0) return false;
  write(*state, message);
  return true;
}

void SpoolHook::keep(const ChunkMessage& message) { write(*state_.lock(), message); }

bool SpoolHook::has_chunks() const {
  const auto state = state_.lock();
  return spool_.sink.chunk_count() > 0;
}

bool SpoolHook::is_behind() const { return state_.get().buffering || has_chunks(); }

void SpoolHook::final_started() { state_.lock()->in_flight_since = clock_->now(); }

bool SpoolHook::final_failed(const ChunkMessage& message, const CoreError& error) {
  const auto state = state_.lock();
  state->in_flight_since.reset();
  if (error.kind == CoreError::Kind::Network || error.kind == CoreError::Kind::LoginRequired) {
    write(*state, message);
    return true;
  }
  spool_.sink.note_gap();
  spool_.on_status({SpoolStatus::State::Gap});
  return false;
}

void SpoolHook::final_succeeded() {
  const auto state = state_.lock();
  state->in_flight_since.reset();
  if (std::exchange(state->buffering, false)) spool_.on_status({SpoolStatus::State::Online});
}

void SpoolHook::write(State& state, const ChunkMessage& message) {
  const auto written = spool_.sink.write_chunk(message.kind, message.chunk, message.seq);
  if (written) {
    state.buffering = true;
    return spool_.on_status({SpoolStatus::State::Buffering, spool_.sink.chunk_count()});
  }
  if (written.error().kind == SpoolWriteError::Kind::Write) {
    print_diagnostic("dorsk: {}", written.error().text);
  }
  spool_.on_status({SpoolStatus::State::Gap});
}

}  // namespace dorsk::pipeline
