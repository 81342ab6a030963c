#include "live/chunk_router.h"

#include <algorithm>

#include "dorsk/base/log.h"

namespace dorsk::pipeline {

ChunkRouter::ChunkRouter(std::optional<PipelineSpool> spool, const PipelineOptions& options)
    : clock_(options.clock),
      speech_lost_(options.speech_lost),
      transcription_failed_(options.transcription_failed) {
  if (spool) spool_.emplace(std::move(*spool), clock_);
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
  if (spool_ && spool_->divert(message)) return;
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
  // Without a spool the transcription goes on alone, and what it delivers late is still kept.
  if (spool_) give_up_queue();
}

void ChunkRouter::transcription_failed() {
  // Nobody is left to decode the queue, which would grow by a window of speech after another
  // until the stop.
  give_up_queue();
  if (transcription_failed_) transcription_failed_();
}

void ChunkRouter::give_up_queue() {
  const auto abandoned = abandoned_.lock_ignoring_poison();
  *abandoned = true;
  for (const auto& message : queue_.take_finals()) keep_or_lose(*message);
}

void ChunkRouter::keep_or_lose(const ChunkMessage& message) {
  if (spool_) {
    spool_->keep(message);
  } else if (speech_lost_) {
    speech_lost_();
  }
}

/// Once anything waits in the spool, later chunks follow it there, which keeps them in order.
bool ChunkRouter::diverted_from_queue(const ChunkMessage& message) {
  const auto abandoned = abandoned_.lock();
  if (*abandoned) return true;
  if (!spool_ || !spool_->divert(message)) return false;
  queue_.finish_final();
  return true;
}

void ChunkRouter::transcribe_final(const ChunkMessage& message, WindowTranscriber& transcriber,
                                   const SegmentCallback& sink) {
  if (diverted_from_queue(message)) return;
  if (spool_) spool_->final_started();
  const auto segment =
      transcriber.transcribe_window(message.seq, message.kind, message.chunk, true);

  const auto abandoned = abandoned_.lock();
  if (*abandoned) return;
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
  if (spool_ && spool_->is_behind()) return;
  const Instant began = clock_->now();
  // Neither a stop nor the end of an utterance need wait for words that nobody will see.
  const auto segment =
      transcriber.transcribe_window(message.seq, message.kind, message.chunk, false,
                                    [&] { return stop.stop_requested() || queue_.has_final(); });
  partial_cost_ = clock_->now() - began;
  if (!segment) {
    print_diagnostic("dorsk: partial transcription error: {}", format_core_error(segment.error()));
  } else if (*segment) {
    sink(**segment);
  }
}

}  // namespace dorsk::pipeline
