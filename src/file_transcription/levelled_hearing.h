#pragma once

#include <memory>

#include "dorsk/core/stages.h"

namespace dorsk::file_transcription {

/// A recording's level is set by its loudest talker, and the detector does not hear a talker
/// 20 dB quieter. So each block reaches `detector` raised towards the level of speech, by a gain
/// that follows the recent level and never exceeds 10. The chunks it gives carry those samples.
std::unique_ptr<Segmenter> levelled(std::unique_ptr<Segmenter> detector);

}  // namespace dorsk::file_transcription
