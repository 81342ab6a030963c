#include "models/engine_builder.h"

#include "dorsk/whisper_cpp/engine.h"

namespace dorsk::models {
namespace {

CoreResult<Path> ggml_file(const ResolvedModel& resolved) {
  for (const ModelFile& file : resolved.model.files) {
    if (file.name.ends_with(".bin")) return resolved.dir / file.name;
  }
  return model_failure("whisper.cpp model has no .bin file");
}

}  // namespace

CoreResult<std::unique_ptr<OfflineEngine>> build_offline_engine(const ResolvedModel& resolved,
                                                                const std::string& language) {
  if (resolved.model.family != ModelFamily::WhisperCpp) {
    return engine_failure("no engine for model family {} yet", family_name(resolved.model.family));
  }
  Path file = TRY(ggml_file(resolved));
  return whisper_cpp::create_engine(
      whisper_cpp::EngineConfig::from_environment(std::move(file), language));
}

}  // namespace dorsk::models
