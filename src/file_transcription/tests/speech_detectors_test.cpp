#include "file_transcription/speech_detectors.h"

#include "dorsk/core/accumulating_segmenter.h"
#include "dorsk/testing/testing.h"

namespace dorsk::file_transcription {
namespace {

/// Hears tones by their level, and times what it hears by the samples it was given since it was
/// reset, as the neural detector does: a flush ends the input but not that count. So a detector
/// that is not reset before another stretch places its speech late.
class ToneDetector final : public Segmenter {
 public:
  std::vector<SpeechChunk> accept(SampleView samples, Duration /*captured_at*/,
                                  Duration duration) override {
    std::vector<SpeechChunk> chunks = gate_.accept(samples, given_, duration);
    given_ += samples_to_duration(samples.size());
    return chunks;
  }
  std::vector<SpeechChunk> flush() override { return gate_.flush(); }
  std::optional<SpeechChunk> current() const override { return gate_.current(); }
  bool is_speaking() const override { return gate_.is_speaking(); }
  void reset() override {
    gate_.reset();
    given_ = {};
  }

 private:
  AccumulatingSegmenter gate_{EnergyGate{.threshold = 0.1F}, 300ms};
  Duration given_{};
};

std::unique_ptr<Segmenter> tone_detector() { return std::make_unique<ToneDetector>(); }

TEST(SpeechDetectors, HearEachStretchAsAFreshDetectorWould) {
  // A tone of a second at the start of every three.
  Samples recording(duration_to_samples(30s));
  for (Duration at = 0s; at < 30s; at += 3s) {
    std::fill_n(recording.begin() + duration_to_samples(at), kSpeechRate, 0.5F);
  }
  // Each meets the tones differently, so that each is heard differently.
  std::vector<Stretch> stretches;
  for (Duration from = 0s; from < 27s; from += 2500ms) stretches.push_back({from, from + 4s});

  std::atomic<int> made = 0;
  SpeechDetectors detectors(
      [&] {
        ++made;
        return tone_detector();
      },
      recording);
  for (int round = 0; round < 2; ++round) {
    const std::vector<std::vector<HeardSpeech>> heard = detectors.hear(stretches);
    ASSERT_EQ(heard.size(), stretches.size());
    for (std::size_t i = 0; i < stretches.size(); ++i) {
      const auto alone =
          detect_speech(*tone_detector(), recording, stretches[i].from, stretches[i].to);
      ASSERT_FALSE(alone.empty());
      EXPECT_EQ(heard[i], alone) << to_seconds(stretches[i].from);
    }
  }
  // A few at once, and kept for the next questions.
  EXPECT_GE(made, 1);
  EXPECT_LE(made, 4);
  EXPECT_THAT(detectors.hear({}), ::testing::IsEmpty());
}

TEST(SpeechDetectors, HearGatedSpeechWithinWhatTheGateHeardSoThatACutStaysAPause) {
  // Two tones a fifth of a second apart: heard on, the detector bridges the gap.
  Samples recording(duration_to_samples(2200ms));
  std::fill_n(recording.begin(), kSpeechRate, 0.5F);
  std::fill(recording.begin() + duration_to_samples(1200ms), recording.end(), 0.5F);
  SpeechDetectors detectors(tone_detector, recording);
  const Stretch whole{0s, 2200ms};
  EXPECT_EQ(detectors.hear({&whole, 1}).front().size(), 1);

  // The gate heard them apart, and cut the pause between them short.
  const std::vector<HeardSpeech> gated{{0s, 1s}, {1200ms, 2200ms}};
  EXPECT_EQ(hear_within(detectors, gated)({&whole, 1}).front(), gated);
}

}  // namespace
}  // namespace dorsk::file_transcription
