#include "live/chunk_router.h"

#include <algorithm>

#include "dorsk/base/log.h"

namespace dorsk::pipeline {

ChunkRouter::ChunkRouter(std::optional<PipelineSpool> spool, const PipelineOptions& options,
                         std::vector<SourceKind> sources)
    : clock_(options.clock),
      speech_lost_(options.speech_lost),
      transcription_stopped_(options.transcription_stopped),
      sources_(std::move(sources)) {
  if (spool) spool_.emplace(std::move(*spool));
}

Duration ChunkRouter::partial_interval() const {
  // The engine rests as long as a partial took it, so that while someone speaks, partials keep
  // its threads busy half of the time at most.
  return std::clamp<Duration>(2 * partial_cost_.load(), 300ms, 1500ms);
}

void ChunkRouter::send_partial(ChunkMessage message) {
  queue_.send(std::make_shared<ChunkMessage>(std::move(message)));
}

void ChunkRouter::route_speech_chunk(ChunkMessage message) {
  if (spool_ && spool_->divert(message, is_stuck_at_final())) return;
  const auto shared = std::make_shared<ChunkMessage>(std::move(message));
  // While the lanes run, the queue closes only once the transcription has failed.
  if (!queue_.send(shared)) keep_or_lose(*shared);
}

void ChunkRouter::transcription_worker(WindowTranscriber& transcriber, const SegmentCallback& sink,
                                       const std::stop_token& stop) {
  while (const auto message = queue_.next()) {
    if (message->is_final) {
      transcribe_final(*message, transcriber, sink);
    } else if (!stop.stop_requested()) {
      transcribe_partial(*message, transcriber, sink, stop);
    }
  }
}

void ChunkRouter::abandon() {
  if (spool_) {
    (void)give_up_queue();
    return;
  }
  // Without a spool the transcription goes on alone, and what it delivers late is still kept, as
  // far as the session waits for it. Where it is stuck at one window, the user hears of it once.
  if (is_stalled_untold()) tell_stopped(TranscriptionStop::Stalled);
}

void ChunkRouter::transcription_failed() {
  // Nobody is left to decode the queue, which would grow by a window of speech after another
  // until the stop.
  if (give_up_queue()) tell_stopped(TranscriptionStop::Failed);
}

bool ChunkRouter::is_stuck(const Flight& flight) const {
  return flight.since && clock_->now() - *flight.since >= kStuckAfter;
}

bool ChunkRouter::is_stuck_at_final() const {
  const auto flight = flight_.lock_ignoring_poison();
  return flight->at_final && is_stuck(*flight);
}

bool ChunkRouter::give_up_queue() {
  const auto flight = flight_.lock_ignoring_poison();
  const bool was_abandoned = std::exchange(flight->abandoned, true);
  for (const auto& message : queue_.take_finals()) keep_or_lose(*message);
  return !was_abandoned;
}

bool ChunkRouter::is_stalled_untold() {
  const auto flight = flight_.lock_ignoring_poison();
  return !flight->abandoned && is_stuck(*flight) && !told_stalled_.exchange(true);
}

void ChunkRouter::tell_stopped(TranscriptionStop why) {
  if (transcription_stopped_) transcription_stopped_(why, sources_);
}

void ChunkRouter::keep_or_lose(const ChunkMessage& message) {
  if (spool_) {
    spool_->keep(message);
  } else if (speech_lost_) {
    speech_lost_();
  }
}

/// Once anything waits in the spool, later chunks follow it there, which keeps them in order.
/// Otherwise the final's transcription begins.
bool ChunkRouter::diverted_from_queue(const ChunkMessage& message) {
  const auto flight = flight_.lock();
  if (flight->abandoned) return true;
  if (!spool_ || !spool_->divert(message, /*engine_stuck=*/false)) {
    *flight = {.since = clock_->now(), .at_final = true};
    return false;
  }
  queue_.finish_final();
  return true;
}

bool ChunkRouter::partial_started() {
  const auto flight = flight_.lock();
  if (flight->abandoned) return false;
  *flight = {.since = clock_->now(), .at_final = false};
  return true;
}

bool ChunkRouter::partial_ended() {
  const auto flight = flight_.lock();
  flight->since.reset();
  return !flight->abandoned;
}

void ChunkRouter::transcribe_final(const ChunkMessage& message, WindowTranscriber& transcriber,
                                   const SegmentCallback& sink) {
  if (diverted_from_queue(message)) return;
  const auto segment =
      transcriber.transcribe_window(message.seq, message.kind, message.chunk, true);

  const auto flight = flight_.lock();
  flight->since.reset();
  if (flight->abandoned) return;
  queue_.finish_final();
  if (segment) {
    if (spool_) spool_->final_succeeded();
    if (*segment) sink(**segment);
  } else if (!spool_ || !spool_->final_failed(message, segment.error())) {
    print_diagnostic("dorsk: transcription error: {}", format_core_error(segment.error()));
    if (!spool_ && speech_lost_) speech_lost_();
  }
}

void ChunkRouter::transcribe_partial(const ChunkMessage& message, WindowTranscriber& transcriber,
                                     const SegmentCallback& sink, const std::stop_token& stop) {
  if ((spool_ && spool_->is_behind()) || !partial_started()) return;
  const Instant began = clock_->now();
  // Neither a stop nor the end of an utterance need wait for words that nobody will see.
  const auto segment =
      transcriber.transcribe_window(message.seq, message.kind, message.chunk, false,
                                    [&] { return stop.stop_requested() || queue_.has_final(); });
  partial_cost_ = clock_->now() - began;
  if (!partial_ended()) return;
  if (!segment) {
    print_diagnostic("dorsk: partial transcription error: {}", format_core_error(segment.error()));
  } else if (*segment) {
    sink(**segment);
  }
}

}  // namespace dorsk::pipeline
