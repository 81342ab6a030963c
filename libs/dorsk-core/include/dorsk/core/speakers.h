#pragma once

#include "dorsk/core/transcript.h"

namespace dorsk {

/// One stretch of a recording given to one speaker.
struct SpeakerTurn {
  Duration start{};
  Duration end{};
  std::uint32_t speaker = 0;
};

/// The speaker whose turns overlap the interval longest; a tie goes to the higher number.
std::optional<std::uint32_t> speaker_for_interval(Duration start, Duration end,
                                                  std::span<const SpeakerTurn> turns);

/// Gives each segment its speaker. A segment whose words belong to several speakers is cut into
/// one segment for each run of words.
Transcript attribute_speakers(Transcript segments, std::span<const SpeakerTurn> turns);

}  // namespace dorsk
