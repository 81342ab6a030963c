#pragma once

#include <functional>
#include <optional>
#include <span>

#include "file_transcription/silence_gate.h"

// What the voice detector hears in stretches of a recording, and the measures taken of it.

namespace dorsk::file_transcription {

/// Between two times of the recording.
struct Stretch {
  Duration from{};
  Duration to{};

  bool operator==(const Stretch&) const = default;
};

/// Halfway between the two times of `stretch`.
Duration middle_of(Stretch stretch);

/// Where the voice detector hears speech in each of `stretches` of the recording, in their order,
/// each heard from a fresh start.
using HearSpeech =
    std::function<std::vector<std::vector<HeardSpeech>>(std::span<const Stretch> stretches)>;

/// Hears one stretch after another with `hear`.
HearSpeech one_by_one(std::function<std::vector<HeardSpeech>(Duration from, Duration to)> hear);

/// Hears with `hear`, and remembers what it heard: a stretch asked about again is not heard again.
/// Each is heard from a fresh start, so what was heard in it holds.
HearSpeech remembering(HearSpeech hear);

/// What `hear` finds in one stretch.
std::vector<HeardSpeech> hear_one(const HearSpeech& hear, Stretch stretch);

/// Where the last speech that `hear` finds between two times ends, counted from the first; none
/// where it finds none.
std::optional<Duration> last_speech_ends(const HearSpeech& hear, Duration from, Duration to);

/// Where `hear` first finds speech within `stretch` of a recording; none where it finds none.
std::optional<Duration> first_speech_begins(const HearSpeech& hear, Stretch stretch);

/// How much of `heard` lies within `stretch`.
Duration speech_within(Stretch stretch, std::span<const HeardSpeech> heard);

/// The pauses of at least `shortest` between the pieces of speech that `heard` holds within
/// `stretch`, in order.
std::vector<Stretch> pauses_within(Stretch stretch, std::span<const HeardSpeech> heard,
                                   Duration shortest);

}  // namespace dorsk::file_transcription
