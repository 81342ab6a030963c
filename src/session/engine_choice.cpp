#include "session/engine_choice.h"

#include "models/engine_builder.h"
#include "models/stage_builder.h"

namespace dorsk::session {
namespace {

CoreResult<pipeline::WindowTranscriber> build_live_diarizer(const models::ResolvedModel& model,
                                                            const LiveSettingsSnapshot& settings) {
  auto engine = TRY(models::build_offline_engine(model, settings.language));
  engine->set_decoding(settings.decoding.prompt, settings.decoding.accurate);
  const auto& speaker_model = settings.diarization_model_dir;
  return pipeline::WindowTranscriber(
      std::move(engine),
      {.speaker_assigner =
           speaker_model ? models::build_speaker_identifier(*speaker_model) : nullptr});
}

}  // namespace

Result<LiveEngineChoice> choose_local_engine(const models::LocalModels& models) {
  const models::ResolvedModel resolved = TRY(models.resolve_active_model());
  if (resolved.model.family == models::ModelFamily::StreamingTransducer) {
    return LiveEngineChoice{StreamingEngine{[resolved](const LiveSettingsSnapshot&) {
      return models::build_streaming_transducer(resolved);
    }}};
  }
  return LiveEngineChoice{
      WindowedEngine{.build = std::bind_front(build_live_diarizer, resolved), .shared = true}};
}

}  // namespace dorsk::session
