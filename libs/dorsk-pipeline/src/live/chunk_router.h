#pragma once

#include <atomic>

#include "live/spool_hook.h"

namespace dorsk::pipeline {

/// What the threads of one pipeline share: the way from the lanes, through the engine or the
/// spool, to the segment sink.
class ChunkRouter {
 public:
  /// `sources` are those of the lanes, which the transcription serves.
  ChunkRouter(std::optional<PipelineSpool> spool, const PipelineOptions& options,
              std::vector<SourceKind> sources);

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
  /// is lost, and the options' `transcription_stopped` is told.
  void transcription_failed();

 private:
  struct Flight {
    bool abandoned = false;
    /// When the transcription of the window at hand began, if one is at hand.
    std::optional<Instant> since;
    bool at_final = false;
  };

  void transcribe_final(const ChunkMessage& message, WindowTranscriber& transcriber,
                        const SegmentCallback& sink);
  void transcribe_partial(const ChunkMessage& message, WindowTranscriber& transcriber,
                          const SegmentCallback& sink, const std::stop_token& stop);
  bool diverted_from_queue(const ChunkMessage& message);
  /// False once the queue has been given up, when the window is not to be transcribed, nor its
  /// words delivered.
  bool partial_started();
  bool partial_ended();
  bool is_stuck(const Flight& flight) const;
  /// Only a final counts for the spool, which takes no partials. For the lanes, which go on after a
  /// panic in the sink.
  bool is_stuck_at_final() const;
  /// Empties and closes the queue, spooling or losing what it held. False if it was given up
  /// before: the stop has been told already, if there was one to tell.
  [[nodiscard]] bool give_up_queue();
  /// Whether the transcription is stuck at a window, still counts, and nobody was told of it yet;
  /// from now on they count as told.
  bool is_stalled_untold();
  std::atomic<bool> told_stalled_ = false;
  void keep_or_lose(const ChunkMessage& message);
  void tell_stopped(TranscriptionStop why);

  std::shared_ptr<const Clock> clock_;
  std::function<void()> speech_lost_;
  std::function<void(TranscriptionStop, std::span<const SourceKind>)> transcription_stopped_;
  const std::vector<SourceKind> sources_;
  ChunkQueue queue_;
  std::optional<SpoolHook> spool_;
  std::atomic<std::uint64_t> sequence_ = 0;
  std::atomic<Duration> partial_cost_{500ms};
  /// Locked while a final leaves the queue, so that it ends up in the sink, the spool or the
  /// losses, never in two of them.
  Guarded<Flight> flight_;
};

}  // namespace dorsk::pipeline
