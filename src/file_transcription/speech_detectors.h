#pragma once

#include <functional>
#include <memory>

#include "dorsk/core/stages.h"
#include "file_transcription/hearing.h"

namespace dorsk::file_transcription {

/// What `segmenter` hears as speech between two times of `recording`, from a fresh start.
std::vector<HeardSpeech> detect_speech(Segmenter& segmenter, SampleView recording, Duration from,
                                       Duration to);

/// Voice detectors that hear stretches of one recording, several at once: the second look asks
/// about every pause together, while the engine's threads wait.
class SpeechDetectors {
 public:
  using MakeDetector = std::function<std::unique_ptr<Segmenter>()>;

  /// `recording` outlives the detectors. They are made as they are needed, and kept.
  SpeechDetectors(MakeDetector make, SampleView recording);

  /// What they hear in each of `stretches`, in their order, each from a fresh start.
  std::vector<std::vector<HeardSpeech>> hear(std::span<const Stretch> stretches);

 private:
  /// A detector takes a thread and does not spin, so more of them than free cores cost little.
  static constexpr std::size_t kMostAtOnce = 4;

  MakeDetector make_;
  SampleView recording_;
  std::vector<std::unique_ptr<Segmenter>> detectors_;
};

/// Hears stretches of gated speech within what the gate heard (`gated`, on the gated timeline), a
/// stretch of it at a time, each from a fresh start: the pauses that the gate cut short stay as
/// long as it left them, and within a stretch a quieter talker after a louder one is heard as a new
/// detector would.
HearSpeech hear_within(SpeechDetectors& detectors, std::span<const HeardSpeech> gated);

}  // namespace dorsk::file_transcription
