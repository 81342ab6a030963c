#pragma once

#include "dorsk/core/engine.h"
#include "dorsk/core/stages.h"
#include "dorsk/pipeline/worker_handle.h"

namespace dorsk::pipeline {

/// Feeds a source to an incremental recogniser, on a thread of its own, until the source ends or a
/// stop is requested. The last words are never left as a partial segment. `denoiser` may be null.
WorkerHandle spawn_capture_thread(std::unique_ptr<StreamingSession> session,
                                  std::unique_ptr<AudioSource> source,
                                  std::unique_ptr<Denoiser> denoiser, SegmentCallback sink,
                                  SourceKind kind);

}  // namespace dorsk::pipeline
