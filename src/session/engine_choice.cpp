/*
 * Picks the recogniser for a session and wraps it as a build function, to be run when the
 * pipelines start. The local choice goes by the active model's family, the cloud one by whether
 * the service is realtime; the outcome is an engine fed continuously or one fed stretches of
 * speech. The build functions capture what they need by value, as they outlive the call that makes
 * them.
 */
#include "session/engine_choice.h"

#include "dorsk/speech/session.h"
#include "models/engine_builder.h"
#include "models/stage_builder.h"
#include "session/events.h"

namespace dorsk::session {
namespace {

CoreResult<pipeline::WindowTranscriber> build_live_diarizer(const models::ResolvedModel& model,
                                                            const LiveSettingsSnapshot& settings) {
  auto engine = TRY(models::build_offline_engine(model, settings.language));
  engine->set_decoding(settings.decoding.prompt, settings.decoding.accurate);
  // Having no speaker model is no error: the transcriber gets a null assigner.
  const auto& speaker_model = settings.diarization_model_dir;
  return pipeline::WindowTranscriber(
      std::move(engine),
      {.speaker_assigner =
           speaker_model ? models::build_speaker_identifier(*speaker_model) : nullptr});
}

}  // namespace

Result<LiveEngineChoice> choose_local_engine(const models::LocalModels& models,
                                             const EventBus& events) {
  // A model that cannot be resolved fails the choice itself, not a later build.
  const models::ResolvedModel resolved = TRY(models.resolve_active_model());
  if (resolved.model.family == models::ModelFamily::StreamingTransducer) {
    return LiveEngineChoice{StreamingEngine{[resolved](const LiveSettingsSnapshot&) {
      return models::build_streaming_transducer(resolved);
    }}};
  }
  if (resolved.model.family == models::ModelFamily::AppleSpeech) {
    const auto on_failure = [events] {
      emit_live_error(events, "on-device speech has failed; nothing is being transcribed");
    };
    return LiveEngineChoice{StreamingEngine{[on_failure](const LiveSettingsSnapshot& settings) {
      return speech::start_apple_speech_session(settings.language, {on_failure});
    }}};
  }
  // Every other family is windowed. The settings come in at build time, so only the model is fixed
  // here.
  const auto build = [resolved](const LiveSettingsSnapshot& settings, const EngineErrors&) {
    return build_live_diarizer(resolved, settings);
  };
  return LiveEngineChoice{WindowedEngine{.build = build, .shared = true}};
}

LiveEngineChoice choose_cloud_engine(const providers::CloudChoice& cloud, const EventBus& events,
                                     const std::stop_token& stop) {
  LiveEngineChoice choice;
  if (cloud.is_realtime()) {
    const auto connect = [=](const LiveSettingsSnapshot&) {
      return cloud.open_session(std::bind_front(emit_live_error, events), stop);
    };
    choice.engine = StreamingEngine{.build = connect, .takes_denoiser = false};
    return choice;
  }
  // Only the token is captured; the stop source stays in `choice`, which goes to the caller. Both
  // share one stop state, so a stop requested there reaches an engine built here.
  const auto build = [=, give_up = choice.give_up.get_token()](
                         const LiveSettingsSnapshot& settings,
                         EngineErrors errors) -> CoreResult<pipeline::WindowTranscriber> {
    return pipeline::WindowTranscriber(
        TRY(cloud.create_engine({settings.language, give_up, std::move(errors)})));
  };
  choice.engine = WindowedEngine{.build = build, .partials = !cloud.managed_access};
  if (cloud.managed_access) choice.managed_account = cloud.managed_access->identity;
  return choice;
}

}  // namespace dorsk::session
