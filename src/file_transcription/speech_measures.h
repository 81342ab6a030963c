#pragma once

#include "dorsk/core/transcript.h"

// How long speech and the pauses in it take, as the second look reckons with them.

namespace dorsk::file_transcription {

/// Whisper's times are a little off, and the detector hears a word's fading end as speech, so
/// what it hears next to a segment may belong to that segment.
inline constexpr Duration kFringe = 500ms;
/// Long enough to be speech that no segment has, beyond the fringes.
inline constexpr Duration kShortestMissed = 600ms;
/// The detector hears a saying begin about this much after its first sounds.
inline constexpr Duration kLateOnset = 400ms;
/// A pause this long parts two sayings; a breath within a sentence is shorter.
inline constexpr Duration kPauseBetweenSayings = 800ms;
/// The shortest pause at which the detector parts speech.
inline constexpr Duration kShortestPause = 300ms;
/// As much speech as the shortest word takes.
inline constexpr Duration kShortestWord = 200ms;
/// More words than a reply, or the edge of a saying that a decoding alone heard beside another.
inline constexpr std::size_t kSeveralWords = 3;

}  // namespace dorsk::file_transcription
