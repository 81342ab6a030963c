#include "file_transcription/levelled_hearing.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

namespace dorsk::file_transcription {
namespace {

class LevelledSegmenter final : public Segmenter {
 public:
  explicit LevelledSegmenter(std::unique_ptr<Segmenter> detector)
      : detector_(std::move(detector)) {}

  std::vector<SpeechChunk> accept(SampleView samples, Duration captured_at,
                                  Duration duration) override {
    remember(samples);
    const float gain = std::clamp(kSpeechLevel / recent_level(), 1.0F, kMostGain);
    raised_.assign(samples.begin(), samples.end());
    for (float& sample : raised_) sample *= gain;
    return detector_->accept(raised_, captured_at, duration);
  }

  std::vector<SpeechChunk> flush() override { return detector_->flush(); }
  std::optional<SpeechChunk> current() const override { return detector_->current(); }
  bool is_speaking() const override { return detector_->is_speaking(); }

  void reset() override {
    detector_->reset();
    levels_.clear();
  }

 private:
  // The level that the file road gives speech, and the most that a quieter talker is raised by.
  static constexpr float kSpeechLevel = 0.1F;
  static constexpr float kMostGain = 10;
  /// Blocks of about a second: the loudest is the level, so that a pause does not raise the next
  /// words' start.
  static constexpr std::size_t kRecentBlocks = 10;

  void remember(SampleView samples) {
    float energy = 0;
    for (const float sample : samples) energy += sample * sample;
    levels_.push_back(samples.empty() ? 0 : std::sqrt(energy / static_cast<float>(samples.size())));
    if (levels_.size() > kRecentBlocks) levels_.pop_front();
  }

  float recent_level() const {
    return std::max(std::ranges::max(levels_), std::numeric_limits<float>::min());
  }

  std::unique_ptr<Segmenter> detector_;
  std::deque<float> levels_;
  Samples raised_;
};

}  // namespace

std::unique_ptr<Segmenter> levelled(std::unique_ptr<Segmenter> detector) {
  return std::make_unique<LevelledSegmenter>(std::move(detector));
}

}  // namespace dorsk::file_transcription
