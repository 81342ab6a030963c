#pragma once

#include <vector>

#include "dorsk/core/audio.h"

// Whisper hears words in silence and in steady noise. Speech always rises above the level of a
// recording's quiet parts, so a stretch that never does cannot hold any. Levels are measured
// above 150 Hz, where speech lives: a mains hum, or the rumble of a fan or an engine, raises the
// plain level of every part without covering the voice.

namespace dorsk {

/// Samples [begin, end) of a recording.
struct SampleRange {
  std::size_t begin = 0;
  std::size_t end = 0;
};

/// The level of each 20 ms of a recording, in the band of speech.
class SpeechLevels {
 public:
  explicit SpeechLevels(SampleView recording);

  /// The level of the quiet parts: what nine in ten of the 20 ms frames reach.
  float quiet_level() const;

  /// The parts of `range` whose 20 ms frames are clearly louder than the quiet parts and than
  /// digital silence, from the first such frame to the last, split where two seconds are not:
  /// longer than the pauses within a sentence. Frames are those of the whole recording, so the
  /// range's ends are rounded out to them.
  std::vector<SampleRange> audible_parts(SampleRange range) const;

 private:
  std::vector<float> levels_;
  std::size_t size_;
  float quiet_level_;
};

}  // namespace dorsk
