#pragma once

#include "session/open_sources.h"
#include "session/session_threads.h"

namespace dorsk::session {

struct PipelineSource {
  std::unique_ptr<AudioSource> source;
  SourceKind kind;
};

/// Readies the sources for recognition, the microphone first: its echo of the system audio is
/// cancelled, both can be muted, and if `threads` has an assist port it gets their mix. The tees
/// that this takes are added to `threads`.
std::vector<PipelineSource> build_capture_sources(std::unique_ptr<AudioSource> mic,
                                                  std::unique_ptr<AudioSource> system,
                                                  const MuteFlags& muted, SessionThreads& threads);

}  // namespace dorsk::session
