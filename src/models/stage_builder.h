#pragma once

#include <memory>

#include "dorsk/base/file.h"
#include "dorsk/core/stages.h"

// None of these fails: a stage that cannot be built is logged, and the audio goes on without it.

namespace dorsk::models {

/// The one denoiser that needs no download.
inline constexpr std::string_view kRnnoiseId = "rnnoise";

/// `model_dir` is where a downloadable denoiser is installed. May be null.
std::unique_ptr<Denoiser> build_denoiser(std::string_view id, const std::optional<Path>& model_dir);

/// The neural segmenter; without its model, which lies beside the program, one that goes by level.
std::unique_ptr<Segmenter> build_voice_activity_detector(SourceKind source);

/// Numbers the speakers of a live session with an installed speaker model. May be null.
std::unique_ptr<SpeakerEmbedder> build_speaker_identifier(const Path& model_dir);

}  // namespace dorsk::models
