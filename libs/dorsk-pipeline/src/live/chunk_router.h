#pragma once

#include <atomic>

#include "live/spool_hook.h"

namespace dorsk::pipeline {

/// What the threads of one pipeline share: the way from the lanes, through the engine or the
/// spool, to the segment sink.
class ChunkRouter {
 public:
  ChunkRouter(std::optional<PipelineSpool> spool, const PipelineOptions& options);

  std::uint64_t next_sequence_number() { return sequence_++; }
  /// How much audio lies between two partial windows: about twice what the engine needs for one.
  Duration partial_interval() const;

  void send_partial(ChunkMessage message);
  void route_speech_chunk(ChunkMessage message);
  /// No more chunks will come.
  void close() { queue_.close(); }

  /// Transcribes until the router is closed and nothing waits. After `stop`, only finals.
  void transcription_worker(WindowTranscriber& transcriber, const SegmentCallback& sink,
                            const std::stop_token& stop);

  /// See `WorkerHandle::abandon`.
  void abandon();
  /// The transcription thread has panicked: what waits, and what comes later, goes to the spool or
  /// is lost, and the options' `transcription_failed` is told.
  void transcription_failed();

 private:
  void transcribe_final(const ChunkMessage& message, WindowTranscriber& transcriber,
                        const SegmentCallback& sink);
  void transcribe_partial(const ChunkMessage& message, WindowTranscriber& transcriber,
                          const SegmentCallback& sink, const std::stop_token& stop);
  bool diverted_from_queue(const ChunkMessage& message);
  /// Empties and closes the queue, spooling what it held.
  void give_up_queue();
  void keep_or_lose(const ChunkMessage& message);

  std::shared_ptr<const Clock> clock_;
  std::function<void()> speech_lost_;
  std::function<void()> transcription_failed_;
  ChunkQueue queue_;
  std::optional<SpoolHook> spool_;
  std::atomic<std::uint64_t> sequence_ = 0;
  std::atomic<Duration> partial_cost_{500ms};
  /// Locked while a final leaves the queue, so that it ends up in the sink, the spool or the
  /// losses, never in two of them.
  Guarded<bool> abandoned_;
};

}  // namespace dorsk::pipeline
