#pragma once

#include "dorsk/core/stages.h"

namespace dorsk {

/// Calls a block voiced when its RMS level reaches the threshold.
struct EnergyGate {
  float threshold = 0.01F;

  bool voiced(SampleView samples) const;
};

/// The segmenter that serves when the neural one cannot. It keeps only the voiced blocks, so
/// pauses inside a chunk are cut out, and it shows no speech in progress.
class AccumulatingSegmenter final : public Segmenter {
 public:
  /// Steady noise never falls silent; a chunk is closed at this length regardless.
  static constexpr Duration kMaxChunk = 30s;

  AccumulatingSegmenter(EnergyGate gate, Duration max_silence)
      : gate_(gate), max_silence_(max_silence) {}

  std::vector<SpeechChunk> accept(SampleView samples, Duration captured_at,
                                  Duration duration) override;
  std::vector<SpeechChunk> flush() override;
  std::optional<SpeechChunk> current() const override { return std::nullopt; }
  bool is_speaking() const override { return !chunk_.samples.empty(); }
  void reset() override { flush(); }

 private:
  EnergyGate gate_;
  Duration max_silence_;
  SpeechChunk chunk_;
  Duration silence_{};
};

}  // namespace dorsk
