/*
 * Tells speakers apart in two ways. For live audio, SpeakerIdentifier computes an embedding for
 * each stretch and lets KnownVoices number it, so its numbers depend on what the same object has
 * heard before. For a whole recording, diarize_recording loads a diarizer, runs it once and
 * returns turns sorted by start time, keeping nothing afterwards. Both use the same embedding
 * model from the given directory, and the second also needs the segmentation model.
 */
#include <algorithm>

#include "dorsk/base/numbers.h"
#include "dorsk/core/tuning.h"
#include "dorsk/sherpa/stages.h"
#include "known_voices.h"
#include "model_checks.h"
#include "toolkit.h"

namespace dorsk::sherpa {
namespace {

using Extractor =
    CHandle<const SherpaOnnxSpeakerEmbeddingExtractor, SherpaOnnxDestroySpeakerEmbeddingExtractor>;
using Embedding = CHandle<const float, SherpaOnnxSpeakerEmbeddingExtractorDestroyEmbedding>;
using Diarizer =
    CHandle<const SherpaOnnxOfflineSpeakerDiarization, SherpaOnnxDestroyOfflineSpeakerDiarization>;
using Diarization = CHandle<const SherpaOnnxOfflineSpeakerDiarizationResult,
                            SherpaOnnxOfflineSpeakerDiarizationDestroyResult>;
using Turns = CHandle<const SherpaOnnxOfflineSpeakerDiarizationSegment,
                      SherpaOnnxOfflineSpeakerDiarizationDestroySegment>;

constexpr const char* kEmbeddingFile = "embedding.onnx";
constexpr const char* kSegmentationFile = "segmentation.onnx";

class SpeakerIdentifier final : public SpeakerEmbedder {
 public:
  explicit SpeakerIdentifier(Extractor extractor) : extractor_(std::move(extractor)) {}

  CoreResult<std::uint32_t> embed(SampleView samples, std::uint32_t rate) override {
    auto embedding = compute_embedding(samples, rate);
    if (!embedding) return engine_failure("speaker embedding: {}", embedding.error());
    // With the default of 1.5 s, a stretch at 16 kHz needs 24000 samples to open a new voice or to
    // adjust a known one.
    const auto shortest = saturating_cast<std::size_t>(double{min_new_speaker_seconds_} * rate);
    return voices_.identify(std::move(*embedding), samples.size() >= shortest);
  }

 private:
  Result<std::vector<float>> compute_embedding(SampleView samples, std::uint32_t rate) const {
    const auto* extractor = extractor_.get();
    const OnlineStream stream(SherpaOnnxSpeakerEmbeddingExtractorCreateStream(extractor));
    if (!stream) return fail("Failed to create SherpaOnnxOnlineStream");
    SherpaOnnxOnlineStreamAcceptWaveform(stream.get(), toolkit_rate(rate), samples.data(),
                                         toolkit_count(samples));
    // Tells the stream that no more audio will come, which must be said before asking whether it
    // is ready.
    SherpaOnnxOnlineStreamInputFinished(stream.get());
    // Audio too short for the model ends here, as there is nothing to compute from.
    if (!SherpaOnnxSpeakerEmbeddingExtractorIsReady(extractor, stream.get())) {
      return fail("Embedding extractor is not ready");
    }
    const auto values = call_toolkit([&] {
      return Embedding(
          SherpaOnnxSpeakerEmbeddingExtractorComputeEmbedding(extractor, stream.get()));
    });
    // The call itself may fail, or it may return no embedding; both end in the same message.
    if (!values || !*values) return fail("Failed to compute speaker embedding");
    // The toolkit gives a bare pointer, so the extractor has to tell the length. The values are
    // copied because the handle destroys the toolkit's array on return.
    return std::vector(values->get(),
                       values->get() + SherpaOnnxSpeakerEmbeddingExtractorDim(extractor));
  }

  Extractor extractor_;
  // Lives as long as the identifier, so a new identifier starts numbering from 0 again.
  KnownVoices voices_{env_f32_or("DORSK_LIVE_DIARIZE_SIMILARITY", 0.5F)};
  float min_new_speaker_seconds_ = env_f32_or("DORSK_LIVE_DIARIZE_MIN_NEW_SPEAKER_SECS", 1.5F);
};

Diarizer create_diarizer(const Path& segmentation, const Path& embedding) {
  // Holds pointers into the two paths, which must therefore stay alive until the diarizer has been
  // created.
  const SherpaOnnxOfflineSpeakerDiarizationConfig config{
      .segmentation = {.pyannote = {segmentation.c_str()}, .num_threads = 1, .provider = kCpu},
      .embedding = {.model = embedding.c_str(), .num_threads = 1, .provider = kCpu},
      .clustering = {.num_clusters = -1, .threshold = 0.5F},
      .min_duration_on = 0.3F,
      .min_duration_off = 0.5F};
  // create_checked takes a single check and there are two models, so the first is checked here.
  if (!passed(check_speaker_segmentation(segmentation))) return nullptr;
  return create_checked<Diarizer>(check_speaker_embedding(embedding),
                                  SherpaOnnxCreateOfflineSpeakerDiarization, config);
}

/// The toolkit ignores what its progress callback answers, but it is C++ and can be unwound, at the
/// cost of the 24 bytes of its empty result.
std::int32_t leave_when_stopped(std::int32_t, std::int32_t, void* stop) {
  // `stop` is the address of find_turns' own token, which lasts for the whole of the toolkit's
  // call. The exception leaves find_turns before it has any turns, so a stopped run gives no
  // partial outcome.
  if (static_cast<std::stop_token*>(stop)->stop_requested()) throw std::runtime_error("cancelled");
  return 0;
}

std::vector<SpeakerTurn> find_turns(const Diarizer& diarizer, SampleView samples,
                                    std::stop_token stop) {
  const Diarization result(SherpaOnnxOfflineSpeakerDiarizationProcessWithCallback(
      diarizer.get(), samples.data(), toolkit_count(samples), leave_when_stopped, &stop));
  if (!result) return {};
  const int count = SherpaOnnxOfflineSpeakerDiarizationResultGetNumSegments(result.get());
  // A separate array with its own destroy function, hence a handle besides the one for the result.
  // It does not carry its length, which is why the count is taken from the result.
  const Turns sorted(SherpaOnnxOfflineSpeakerDiarizationResultSortByStartTime(result.get()));
  if (count < 1 || !sorted) return {};
  std::vector<SpeakerTurn> turns;
  for (const auto& turn : std::span(sorted.get(), count)) {
    // A negative speaker number is turned into 0, since the conversion to unsigned would make it a
    // huge one.
    turns.push_back({duration_from_seconds(turn.start), duration_from_seconds(turn.end),
                     static_cast<std::uint32_t>(std::max(turn.speaker, 0))});
  }
  return turns;
}

}  // namespace

CoreResult<std::unique_ptr<SpeakerEmbedder>> create_speaker_identifier(const Path& model_dir) {
  // Kept in a variable because the config below points into it.
  const Path model = model_dir / kEmbeddingFile;
  if (!is_file(model)) {
    return engine_failure("live diarizer: model not found at {}", model.string());
  }
  const SherpaOnnxSpeakerEmbeddingExtractorConfig config{
      .model = model.c_str(), .num_threads = asr_thread_count(), .provider = kCpu};
  Extractor extractor = create_checked<Extractor>(
      check_speaker_embedding(model), SherpaOnnxCreateSpeakerEmbeddingExtractor, config);
  if (!extractor) return engine_failure("live diarizer: failed to load {}", model.string());
  return std::make_unique<SpeakerIdentifier>(std::move(extractor));
}

CoreResult<std::vector<SpeakerTurn>> diarize_recording(const Path& model_dir, SampleView samples,
                                                       std::stop_token stop) {
  const Diarizer diarizer =
      create_diarizer(model_dir / kSegmentationFile, model_dir / kEmbeddingFile);
  if (!diarizer) {
    return engine_failure("diarization init: Failed to initialize offline speaker diarization");
  }
  // Tested after loading, so an unusable model is reported even for an empty recording. Without
  // this test, no samples would end in the error below for finding no turns.
  if (samples.empty()) return std::vector<SpeakerTurn>();
  auto turns = call_toolkit([&] { return find_turns(diarizer, samples, stop); });
  if (!turns) return engine_failure("diarization failed: {}", turns.error());
  // find_turns gives an empty list both when the toolkit returns nothing and when it finds no
  // speech, so the message names both.
  if (turns->empty()) {
    return engine_failure("diarization failed: No segments found or invalid pointer.");
  }
  return std::move(*turns);
}

}  // namespace dorsk::sherpa
