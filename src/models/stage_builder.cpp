#include "models/stage_builder.h"

#include "dorsk/audio/denoise.h"
#include "dorsk/base/log.h"
#include "dorsk/core/accumulating_segmenter.h"
#include "dorsk/platform/directories.h"
#include "dorsk/sherpa/stages.h"

namespace dorsk::models {

std::unique_ptr<Denoiser> build_denoiser(std::string_view id,
                                         const std::optional<Path>& model_dir) {
  if (id == kRnnoiseId) return audio::create_rnnoise_denoiser();
  if (id != "denoise-gtcrn") {
    kAppLog.warn("dorsk: unknown denoiser '{}', leaving audio untouched", id);
    return nullptr;
  }
  if (!model_dir) return nullptr;
  auto denoiser = sherpa::create_gtcrn_denoiser(*model_dir / "gtcrn_simple.onnx");
  if (denoiser) return std::move(*denoiser);
  kAppLog.warn("dorsk: GTCRN denoiser load failed ({}); leaving audio untouched",
               format_core_error(denoiser.error()));
  return nullptr;
}

std::unique_ptr<Segmenter> build_voice_activity_detector(SourceKind source) {
  if (const auto program = platform::executable_path()) {
    auto neural =
        sherpa::create_silero_segmenter(program->parent_path() / "resources/silero_vad.onnx");
    if (neural) return std::move(*neural);
    kAppLog.warn("dorsk: {}; detecting speech by level", format_core_error(neural.error()));
  }
  return std::make_unique<AccumulatingSegmenter>(
      EnergyGate{source == SourceKind::Mic ? 0.012F : 0.01F}, 700ms);
}

std::unique_ptr<SpeakerEmbedder> build_speaker_identifier(const Path& model_dir) {
  auto identifier = sherpa::create_speaker_identifier(model_dir);
  if (identifier) return std::move(*identifier);
  kAppLog.warn("dorsk: live diarizer load failed ({}); skipping speaker labels",
               format_core_error(identifier.error()));
  return nullptr;
}

}  // namespace dorsk::models
