#pragma once

#include "dorsk/core/speakers.h"

namespace dorsk::file_transcription {

/// `attribute_speakers`, without tearing sentences apart. Whisper lets the times of a sentence's
/// last words drift into the pause after it, where nobody speaks; such words stay with their
/// neighbours in the segment.
Transcript label_speakers(Transcript segments, std::span<const SpeakerTurn> turns);

}  // namespace dorsk::file_transcription
