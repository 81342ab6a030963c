/*
 * Cuts a stream of samples into stretches of speech with the toolkit's voice-activity detector.
 * Each accept feeds the detector, stores the newest samples as preroll and takes out the stretches
 * that are finished. Alongside, `speech_` gathers a copy of the stretch still going on, so that
 * current can offer it before the detector lets go of it. Whether `speech_` has samples is also
 * what is_speaking answers, so it must be emptied whenever speech ends.
 */
#include <algorithm>

#include "dorsk/core/tuning.h"
#include "dorsk/sherpa/stages.h"
#include "toolkit.h"

namespace dorsk::sherpa {
namespace {

using Detector =
    CHandle<const SherpaOnnxVoiceActivityDetector, SherpaOnnxDestroyVoiceActivityDetector>;
using DetectedSpeech = CHandle<const SherpaOnnxSpeechSegment, SherpaOnnxDestroySpeechSegment>;

/// The detector reports speech only once it has lasted a while.
constexpr std::size_t kPreroll = kSpeechRate * 3 / 10;
// Longer than the preroll, so speech that has just been noticed is not offered until more audio
// has followed.
constexpr std::size_t kShortestPartial = kSpeechRate * 4 / 10;

class SileroSegmenter final : public Segmenter {
 public:
  explicit SileroSegmenter(Detector detector) : detector_(std::move(detector)) {}

  std::vector<SpeechChunk> accept(SampleView samples, Duration, Duration) override {
    SherpaOnnxVoiceActivityDetectorAcceptWaveform(detector_.get(), samples.data(),
                                                  toolkit_count(samples));
    // Must come before `speech_` is set below, as the preroll has to include the samples of this
    // call.
    remember(samples);
    std::vector<SpeechChunk> finished = drain();
    // A finished stretch also ends the current one, even if the detector still hears speech; the
    // next call then starts again from the preroll.
    if (!finished.empty() || !SherpaOnnxVoiceActivityDetectorDetected(detector_.get())) {
      speech_.samples.clear();
    } else if (is_speaking()) {
      speech_.samples.insert(speech_.samples.end(), samples.begin(), samples.end());
    } else {
      // The preroll ends at the newest sample, so it starts its own size before the total: with
      // 32000 samples in and 4800 kept, at sample 27200, which is 1.7 s at 16 kHz.
      speech_ = {preroll_, samples_to_duration(total_ - preroll_.size())};
    }
    return finished;
  }

  std::vector<SpeechChunk> flush() override {
    // Has to precede drain, so that speech still open is closed and comes out with the rest.
    SherpaOnnxVoiceActivityDetectorFlush(detector_.get());
    speech_.samples.clear();
    return drain();
  }

  std::optional<SpeechChunk> current() const override {
    if (speech_.samples.size() < kShortestPartial) return std::nullopt;
    return speech_;
  }

  bool is_speaking() const override { return !speech_.samples.empty(); }

  void reset() override {
    SherpaOnnxVoiceActivityDetectorReset(detector_.get());
    speech_.samples.clear();
    preroll_.clear();
    // Set back together with the detector, so that both count time from the same start.
    total_ = 0;
  }

 private:
  void remember(SampleView samples) {
    preroll_.insert(preroll_.end(), samples.begin(), samples.end());
    // Drops the oldest samples and keeps the newest `kPreroll`.
    if (preroll_.size() > kPreroll) preroll_.erase(preroll_.begin(), preroll_.end() - kPreroll);
    total_ += samples.size();
  }

  std::vector<SpeechChunk> drain() {
    std::vector<SpeechChunk> chunks;
    while (!SherpaOnnxVoiceActivityDetectorEmpty(detector_.get())) {
      if (const DetectedSpeech speech{SherpaOnnxVoiceActivityDetectorFront(detector_.get())}) {
        // The samples are copied, since the handle destroys the segment at the end of this block.
        // A negative start is moved to 0.
        chunks.push_back({Samples(speech->samples, speech->samples + speech->n),
                          samples_to_duration(std::max<std::int64_t>(speech->start, 0))});
      }
      // Runs even when no segment was handed out, or the queue would stay as it is and the loop
      // would not end.
      SherpaOnnxVoiceActivityDetectorPop(detector_.get());
    }
    return chunks;
  }

  Detector detector_;
  SpeechChunk speech_;
  Samples preroll_;
  std::uint64_t total_ = 0;
};

}  // namespace

CoreResult<std::unique_ptr<Segmenter>> create_silero_segmenter(const Path& model) {
  constexpr float kBufferSeconds = 30;
  // The setting is held between 0.2 s and 2 s: 0.05 becomes 0.2 and 5 becomes 2.
  const float min_silence = std::clamp(env_f32_or("DORSK_VAD_MIN_SILENCE_SECS", 0.4F), 0.2F, 2.0F);
  const SherpaOnnxVadModelConfig config{.silero_vad = {.model = model.c_str(),
                                                       .threshold = 0.5F,
                                                       .min_silence_duration = min_silence,
                                                       .min_speech_duration = 0.25F,
                                                       .window_size = 512,
                                                       .max_speech_duration = 8.0F},
                                        .sample_rate = kSpeechRate,
                                        .num_threads = 1,
                                        .provider = kCpu};
  // Binds the buffer length, because create_checked calls its creator with the config alone.
  const auto create = [](const SherpaOnnxVadModelConfig* config) {
    return SherpaOnnxCreateVoiceActivityDetector(config, kBufferSeconds);
  };
  Detector detector = create_checked<Detector>(check_silero(model), create, config);
  if (!detector) {
    return engine_failure("silero: failed to load voice-activity model {}", model.string());
  }
  return std::make_unique<SileroSegmenter>(std::move(detector));
}

}  // namespace dorsk::sherpa
