/*
 * Sets up the threads of a live transcription: a lane per input cuts audio into chunks, and one
 * thread takes them from a shared router to the engine and the sink. The end of the audio travels
 * the same way, since the lanes' end closes the router and the transcription thread returns once
 * nothing waits there.
 */
#include "dorsk/pipeline/pipeline.h"

#include "dorsk/base/scope.h"
#include "live/vad_worker.h"

namespace dorsk::pipeline {

WorkerHandle start_pipeline(std::vector<PipelineInput> inputs, WindowTranscriber transcriber,
                            SegmentCallback sink, std::optional<PipelineSpool> spool,
                            const PipelineOptions& options) {
  std::vector<SourceKind> sources;
  sources.reserve(inputs.size());
  for (const PipelineInput& input : inputs) sources.push_back(input.kind);
  const auto router = std::make_shared<ChunkRouter>(std::move(spool), options, std::move(sources));
  WorkerHandle handle([router] { router->abandon(); });
  // The lanes share this pointer, so the last one to end closes the router.
  const std::shared_ptr<ChunkRouter> sending_end(router.get(),
                                                 [router](ChunkRouter*) { router->close(); });

  // Spawned first, so that an error of its own is the one a join reports, ahead of the lanes'
  // errors.
  handle.spawn("transcription", [router, transcriber = std::move(transcriber),
                                 sink = std::move(sink)](const std::stop_token& stop) mutable {
    // Stays false when a panic unwinds the worker, which is how the guard tells a panic from a
    // normal return.
    bool returned = false;
    const ScopeExit after_a_panic([&] {
      if (!returned) router->transcription_failed();
    });
    router->transcription_worker(transcriber, sink, stop);
    returned = true;
    return CoreResult<>();
  });
  for (PipelineInput& input : inputs) {
    const std::string name = fmt::format("vad-{}", source_name(input.kind));
    handle.spawn(
        name, std::bind_front(&VadWorker::run, VadWorker(std::move(input), options, sending_end)));
  }
  // From here on only the lanes hold `sending_end`; with no inputs at all the router closes right
  // here.
  return handle;
}

}  // namespace dorsk::pipeline
