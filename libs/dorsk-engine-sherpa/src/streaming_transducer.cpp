/*
 * Turns audio fed block by block into the text of the utterance in progress, with a streaming
 * transducer model. The factory refuses paths and model files it can't use, loads a recogniser and
 * opens one stream on it; the session then owns both. Each feed pushes samples, decodes what is
 * ready and reads the text so far, and at an endpoint it also resets the stream for the next
 * utterance.
 */
#include "dorsk/core/tuning.h"
#include "dorsk/sherpa/engines.h"
#include "model_checks.h"
#include "toolkit.h"

namespace dorsk::sherpa {
namespace {

using Recognizer = CHandle<const SherpaOnnxOnlineRecognizer, SherpaOnnxDestroyOnlineRecognizer>;
using StreamResult =
    CHandle<const SherpaOnnxOnlineRecognizerResult, SherpaOnnxDestroyOnlineRecognizerResult>;

class ZipformerSession final : public StreamingSession {
 public:
  ZipformerSession(Recognizer recognizer, OnlineStream stream)
      : recognizer_(std::move(recognizer)), stream_(std::move(stream)) {}

  std::uint32_t sample_rate() const override { return kSpeechRate; }
  void reset() override { SherpaOnnxOnlineStreamReset(recognizer_.get(), stream_.get()); }

  StreamUpdate feed(std::uint32_t rate, SampleView samples) override {
    const auto* recognizer = recognizer_.get();
    const auto* stream = stream_.get();
    SherpaOnnxOnlineStreamAcceptWaveform(stream, toolkit_rate(rate), samples.data(),
                                         toolkit_count(samples));
    // One block may complete several decoding steps or none. Samples short of a step stay in the
    // stream for a later feed.
    while (SherpaOnnxIsOnlineStreamReady(recognizer, stream)) {
      SherpaOnnxDecodeOnlineStream(recognizer, stream);
    }
    const StreamResult result(SherpaOnnxGetOnlineStreamResult(recognizer, stream));
    StreamUpdate update{.text = to_valid_utf8(result && result->text ? result->text : ""),
                        .is_final = SherpaOnnxOnlineStreamIsEndpoint(recognizer, stream) != 0};
    // Comes after the text and the endpoint flag are read, as the reset clears both. Without it
    // the next feed would carry on the finished utterance.
    if (update.is_final) reset();
    return update;
  }

 private:
  Recognizer recognizer_;
  OnlineStream stream_;  // Goes first: it uses the recogniser.
};

// `config` only borrows the strings of `files` and `provider`, so they must outlive the create
// call.
Recognizer create_recognizer(const TransducerFiles& files, const char* provider) {
  SherpaOnnxOnlineRecognizerConfig config{
      .feat_config = {kSpeechRate, 80},
      .decoding_method = kGreedySearch,
      // An utterance ends after so many seconds: of silence alone, of silence after words, in all.
      .enable_endpoint = 1,
      .rule1_min_trailing_silence = 2.4F,
      .rule2_min_trailing_silence = 1.2F,
      .rule3_min_utterance_length = 20.0F};
  config.model_config.transducer = {.encoder = files.encoder.c_str(),
                                    .decoder = files.decoder.c_str(),
                                    .joiner = files.joiner.c_str()};
  config.model_config.tokens = files.tokens.c_str();
  config.model_config.num_threads = asr_thread_count();
  config.model_config.provider = provider;
  return Recognizer(SherpaOnnxCreateOnlineRecognizer(&config));
}

}  // namespace

CoreResult<std::unique_ptr<StreamingSession>> create_streaming_transducer(
    const TransducerFiles& files) {
  for (const Path& path : {files.encoder, files.decoder, files.joiner, files.tokens}) {
    // A C string ends at its first NUL, so the toolkit would see only the part of the path before
    // it.
    if (contains(path.native(), '\0')) {
      return engine_failure("path has an interior NUL: {}", path.string());
    }
  }
  const CoreError failure(CoreError::Kind::Engine,
                          "streaming transducer: failed to create recognizer (check model files)");
  if (!passed(check_zipformer(files))) return fail(failure);
  // `bind_front` keeps its own copy of `files` for both tries, on the chosen provider and on the
  // processor. TRY returns on failure, so the stream below is only asked of a loaded recogniser.
  Recognizer recognizer =
      TRY(create_with_provider(std::bind_front(create_recognizer, files), failure));
  OnlineStream stream(SherpaOnnxCreateOnlineStream(recognizer.get()));
  if (!stream) return engine_failure("streaming transducer: failed to create stream");
  return std::make_unique<ZipformerSession>(std::move(recognizer), std::move(stream));
}

}  // namespace dorsk::sherpa
