/*
 * Joins the chosen engine to the captured sources and starts the workers that run them. A windowed
 * engine gets voice-activity detectors, denoisers if wanted, activity reports and, for a recorded
 * session, a spool; a streaming engine gets a capture thread. A shared windowed engine takes all
 * sources in one worker; otherwise each source has a worker and an engine of its own. Segments,
 * and a windowed engine's errors, go to copies of the context's sink.
 */
#include "session/live_pipeline.h"

#include "dorsk/base/log.h"
#include "dorsk/pipeline/pipeline.h"
#include "dorsk/pipeline/streaming.h"
#include "models/stage_builder.h"
#include "session/events.h"

namespace dorsk::session {
namespace {

using pipeline::SpoolStatus;
using pipeline::WorkerHandle;

std::unique_ptr<Denoiser> denoiser_for(const LiveSettingsSnapshot& settings) {
  return settings.denoise ? models::build_denoiser(models::kRnnoiseId, std::nullopt) : nullptr;
}

pipeline::SegmentCallback make_segment_sink(const LiveBuildContext& context) {
  // The bound callback holds its own copy of the sink, as it is still called when the context, a
  // local of the session's start, is gone.
  return std::bind_front(&SegmentSink::on_live_segment, context.sink);
}

// A spool status that is neither buffering nor online is shown as a gap.
void on_network_state(const EventBus& events, SpoolStatus status) {
  const NetworkState state = status.state == SpoolStatus::State::Buffering ? NetworkState::Buffering
                             : status.state == SpoolStatus::State::Online  ? NetworkState::Online
                                                                           : NetworkState::Gap;
  emit_network_state(events, state, status.pending);
}

/// A session without a spool is better than no session.
std::optional<pipeline::PipelineSpool> open_spool(const LiveBuildContext& context) {
  // Having no recording is a normal case and goes unreported, unlike a spool that fails to open.
  if (!context.recording) return std::nullopt;
  auto sink = pipeline::AudioSink::open_spool(context.spool_root, *context.recording);
  if (!sink) {
    kAppLog.error("dorsk: audio buffer unavailable: {}", sink.error());
    emit_live_error(context.sink.events, fmt::format("audio buffer unavailable: {}", sink.error()));
    return std::nullopt;
  }
  return pipeline::PipelineSpool{std::move(*sink),
                                 std::bind_front(on_network_state, context.sink.events)};
}

CoreResult<WorkerHandle> start_windowed(const LiveBuildContext& context,
                                        const WindowedEngine& engine,
                                        std::span<PipelineSource> sources) {
  // The engine is built before any source is moved, so a failed build takes nothing from
  // `sources`.
  pipeline::WindowTranscriber transcriber = TRY(
      engine.build(context.settings, std::bind_front(&SegmentSink::on_engine_error, context.sink)));
  std::vector<pipeline::PipelineInput> inputs;
  for (PipelineSource& lane : sources) {
    inputs.push_back({models::build_voice_activity_detector(lane.kind), std::move(lane.source),
                      denoiser_for(context.settings), lane.kind});
  }
  // The activity callback owns the forwarder and so its thread; both last as long as the pipeline
  // keeps the callback.
  const auto forwarder =
      std::make_shared<ActivityForwarder>(context.sink.events, context.session_id);
  return pipeline::start_pipeline(
      std::move(inputs), std::move(transcriber), make_segment_sink(context), open_spool(context),
      {.activity = std::bind_front(&ActivityForwarder::report, forwarder),
       .partials = engine.partials,
       .clock = context.clock,
       .speech_lost = std::bind_front(&SegmentSink::on_speech_lost, context.sink),
       .transcription_stopped =
           std::bind_front(&SegmentSink::on_transcription_stopped, context.sink)});
}

CoreResult<WorkerHandle> start_streaming(const LiveBuildContext& context,
                                         const StreamingEngine& engine, PipelineSource& lane) {
  auto session = TRY(engine.build(context.settings));
  // An engine that takes no denoiser gets none, even if the settings ask for it.
  auto denoiser = engine.takes_denoiser ? denoiser_for(context.settings) : nullptr;
  return pipeline::spawn_capture_thread(std::move(session), std::move(lane.source),
                                        std::move(denoiser), make_segment_sink(context), lane.kind);
}

CoreResult<WorkerHandle> build_live_pipeline(const LiveBuildContext& context,
                                             PipelineSource& lane) {
  if (const auto* windowed = std::get_if<WindowedEngine>(&context.choice.engine)) {
    return start_windowed(context, *windowed, {&lane, 1});
  }
  return start_streaming(context, std::get<StreamingEngine>(context.choice.engine), lane);
}

}  // namespace

CoreResult<> build_live_pipelines(const LiveBuildContext& context,
                                  std::vector<PipelineSource> sources,
                                  std::vector<WorkerHandle>& workers) {
  const auto* windowed = std::get_if<WindowedEngine>(&context.choice.engine);
  if (windowed && windowed->shared) {
    workers.push_back(TRY(start_windowed(context, *windowed, sources)));
    return {};
  }
  // Each worker is stored as soon as it runs. If the second of two sources fails, the first one's
  // worker is already in `workers` for the caller to stop.
  for (PipelineSource& lane : sources) workers.push_back(TRY(build_live_pipeline(context, lane)));
  return {};
}

}  // namespace dorsk::session
