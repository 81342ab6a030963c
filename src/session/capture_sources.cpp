/*
 * Turns the opened devices into the sources that recognition reads. A tee on the system audio
 * gives the echo canceller its reference, mute wrappers go around the results, and if an assistant
 * may listen, further tees on the muted sources feed its mix. The handle of each tee goes to the
 * session's threads.
 */
#include "session/capture_sources.h"

#include "dorsk/audio/echo.h"
#include "dorsk/audio/muted_source.h"
#include "dorsk/base/log.h"
#include "session/assist_mix.h"

namespace dorsk::session {
namespace {

/// Replaces `source` with one branch of a tee on it, and gives the other.
std::shared_ptr<FrameChannel> tap(std::unique_ptr<AudioSource>& source, SessionThreads& threads) {
  // The info is read first, as the tee takes the source over.
  SourceInfo info = source->info();
  audio::Tee tee = audio::spawn_tee(std::move(source));
  threads.tees.push_back(std::move(tee.handle));
  source = std::make_unique<audio::BranchSource>(std::move(info), std::move(tee.first));
  return std::move(tee.second);
}

// A missing canceller costs the echo cancelling, not the session.
std::unique_ptr<EchoCanceller> build_echo_canceller() {
  auto canceller = audio::create_echo_canceller();
  if (canceller) return std::move(*canceller);
  kAppLog.warn("dorsk: AEC unavailable ({}); passing the microphone through",
               format_core_error(canceller.error()));
  return std::make_unique<audio::PassThroughEchoCanceller>();
}

void tap_sources_for_assist(std::vector<PipelineSource>& sources, SessionThreads& threads) {
  // Needs at least one source. The first paces the mix: the microphone if there is one, else the
  // system audio.
  auto primary = tap(sources[0].source, threads);
  auto secondary = sources.size() > 1 ? tap(sources[1].source, threads) : nullptr;
  threads.assist->publish_session_audio(
      std::make_shared<AssistMixSource>(std::move(primary), std::move(secondary)));
}

}  // namespace

std::vector<PipelineSource> build_capture_sources(std::unique_ptr<AudioSource> mic,
                                                  std::unique_ptr<AudioSource> system,
                                                  const MuteFlags& muted, SessionThreads& threads) {
  if (mic && system) {
    // From here `system` is one branch of the tee, so recognition still gets it. With both devices
    // and an assist port there are three tees in the end: this one and one on each muted source.
    auto reference = tap(system, threads);
    mic = std::make_unique<audio::EchoCancelledSource>(std::move(mic), std::move(reference),
                                                       build_echo_canceller());
  }

  // Muting comes after the echo reference, as muted system audio still fills the room, and before
  // the assistant's taps, as they lead to the cloud.
  std::vector<PipelineSource> sources;
  if (mic) {
    sources.push_back(
        {std::make_unique<audio::MutedSource>(std::move(mic), muted.mic), SourceKind::Mic});
  }
  if (system) {
    sources.push_back({std::make_unique<audio::MutedSource>(std::move(system), muted.system),
                       SourceKind::System});
  }
  if (threads.assist) tap_sources_for_assist(sources, threads);
  return sources;
}

}  // namespace dorsk::session
