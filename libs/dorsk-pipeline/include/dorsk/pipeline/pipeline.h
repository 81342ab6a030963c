#pragma once

#include <span>

#include "dorsk/base/clock.h"
#include "dorsk/pipeline/spool.h"
#include "dorsk/pipeline/window_transcriber.h"
#include "dorsk/pipeline/worker_handle.h"

// Live transcription with an engine that takes finished buffers: a thread for each source cuts
// out the speech, and one more transcribes it.

namespace dorsk::pipeline {

/// One lane of the pipeline.
struct PipelineInput {
  std::unique_ptr<Segmenter> segmenter;
  std::unique_ptr<AudioSource> source;
  std::unique_ptr<Denoiser> denoiser;  ///< May be null.
  SourceKind kind = SourceKind::Mic;
};

struct SpoolStatus {
  enum class State { Buffering, Online, Gap };

  State state;
  /// While buffering, the chunks that wait in the spool. Online is never reported while any wait.
  std::uint64_t pending = 0;

  bool operator==(const SpoolStatus&) const = default;
};

/// Where speech goes while the engine is stuck or cut off, and as long as older speech waits there.
struct PipelineSpool {
  AudioSink sink;
  std::function<void(SpoolStatus)> on_status;  ///< Called by one thread at a time.
};

/// An engine that has been at one window for this long counts as stuck.
inline constexpr Duration kStuckAfter = 10s;

/// Why a pipeline transcribes nothing more of what its lanes hear.
enum class TranscriptionStop {
  Failed,   ///< The transcription thread panicked.
  Stalled,  ///< A stop found it stuck at one window, with no spool to take the speech.
};

struct PipelineOptions {
  /// Told when a lane starts or stops hearing speech, on that lane's thread. May be empty.
  std::function<void(SourceKind, bool speaking)> activity;
  /// Whether speech in progress is transcribed too, as often as the engine can keep up.
  bool partials = false;
  std::shared_ptr<const Clock> clock = system_clock();
  /// Told of each final window whose speech is lost without a spool to take it: the engine failed
  /// it, or the transcription thread is gone. On any of the pipeline's threads. May be empty.
  std::function<void()> speech_lost;
  /// Told at most once, with the sources of all the lanes, when the transcription thread panics or
  /// stalls. The lanes go on listening, and what they cut out from then on goes to the spool, if
  /// there is one, and is lost otherwise. On any of the pipeline's threads, or on the one that
  /// abandons it. May be empty.
  std::function<void(TranscriptionStop, std::span<const SourceKind>)> transcription_stopped;
};

/// Runs until every source has ended or a stop is requested. An utterance's partial segments and
/// its final one share a number, which no other lane uses. An engine's error loses one window and
/// stops nothing; a source's error ends only its lane.
WorkerHandle start_pipeline(std::vector<PipelineInput> inputs, WindowTranscriber transcriber,
                            SegmentCallback sink, std::optional<PipelineSpool> spool,
                            const PipelineOptions& options);

}  // namespace dorsk::pipeline
