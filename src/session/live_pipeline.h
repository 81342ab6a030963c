#pragma once

#include "dorsk/pipeline/manifest.h"
#include "session/capture_sources.h"
#include "session/engine_choice.h"
#include "session/segment_sink.h"

namespace dorsk::session {

struct LiveBuildContext {
  const LiveEngineChoice& choice;
  LiveSettingsSnapshot settings;
  std::uint64_t session_id;
  SegmentSink sink;
  std::shared_ptr<const Clock> clock;
  Path spool_root;
  /// Without one, no audio is written to disk.
  std::optional<pipeline::RecordingManifest> recording;
};

/// Builds the engines and starts the pipelines that take the sources to the sink. Those started
/// before a failure are in `workers` too.
CoreResult<> build_live_pipelines(const LiveBuildContext& context,
                                  std::vector<PipelineSource> sources,
                                  std::vector<pipeline::WorkerHandle>& workers);

}  // namespace dorsk::session
