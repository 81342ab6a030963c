/*
 * Offers cloud transcription of audio files as an OfflineEngine. create_cloud_file_engine checks
 * the config before an engine exists. Each call then encodes the samples as WAV and sends them in
 * the way the provider's protocol asks for. A diarizing model brings its own segments, while plain
 * text becomes one segment over the whole buffer.
 */
#include "dorsk/base/text.h"
#include "exchange.h"
#include "file/language_models.h"
#include "file/speech_endpoint.h"
#include "file/wav.h"

namespace dorsk::cloud {
namespace {

// The plain answers carry no times, so the single segment ends with the buffer: 48000 samples at a
// rate of 16000 end at 3 s. Blank text gives an empty transcript instead of a segment without
// words.
Transcript whole_buffer_segment(std::string_view text, Duration length) {
  if (is_blank(text)) return {};
  return {{.text = std::string(trim(text)), .end = length, .source = SourceKind::File}};
}

class CloudFileEngine final : public OfflineEngine {
 public:
  explicit CloudFileEngine(FileEngineConfig config) : config_(std::move(config)) {}

  std::string name() const override { return "cloud:" + config_.model; }

  /// Speaker labels hold only within one request.
  bool wants_whole_file() const override { return is_diarizing(config_); }

  // Tells the observer of an error once while the same one repeats. A success clears the memory,
  // so the same error is reported again after it. A failure after a stop request is neither
  // remembered nor reported.
  CoreResult<Transcript> transcribe(SampleView samples, std::uint32_t rate) override {
    auto transcript = dispatch_cloud_transcription(samples, rate);
    if (transcript) {
      last_error_.reset();
    } else if (last_error_ != transcript.error() && !config_.use.stop.stop_requested()) {
      last_error_ = transcript.error();
      if (config_.use.error_observer) config_.use.error_observer(format_core_error(*last_error_));
    }
    return transcript;
  }

  // Without diarizing this is the same as transcribe, and progress is not reported. With it,
  // errors go to the caller alone and leave last_error_ as it was.
  CoreResult<Transcript> transcribe_long(SampleView samples, std::uint32_t rate,
                                         const TranscribeOptions& options) override {
    if (!is_diarizing(config_)) return transcribe(samples, rate);
    const std::string wav = TRY(encode_wav_pcm16(samples, rate));
    return transcribe_openai_diarized_stream(
        config_, wav, samples_to_duration(samples.size(), rate), options.progress);
  }

  CoreResult<Transcript> transcribe_with(SampleView samples, std::uint32_t rate,
                                         const TranscribeRequest& request) override {
    // get_if gives null when the request is of another mode, which then has no options to pass on.
    const auto* window = std::get_if<TranscribeRequest::FileWindow>(&request.mode);
    return window ? transcribe_long(samples, rate, window->options) : transcribe(samples, rate);
  }

 private:
  CoreResult<Transcript> dispatch_cloud_transcription(SampleView samples,
                                                      std::uint32_t rate) const {
    // Kept in a local because the request functions take a view of it.
    const std::string wav = TRY(encode_wav_pcm16(samples, rate));
    if (is_diarizing(config_)) return transcribe_openai_diarized(config_, wav);
    return whole_buffer_segment(TRY(request_text(wav)), samples_to_duration(samples.size(), rate));
  }

  // Reached for non-diarizing models alone, as the dispatch above handles the others first.
  CoreResult<std::string> request_text(std::string_view wav) const {
    switch (config_.provider.protocol) {
      case models::CloudProtocol::Gemini: return transcribe_gemini(config_, wav);
      case models::CloudProtocol::Chat: return transcribe_chat_audio(config_, wav);
      case models::CloudProtocol::OpenAi: break;
    }
    return transcribe_openai_plain(config_, wav);
  }

  const FileEngineConfig config_;
  // Empty before the first failure and after each success of transcribe.
  std::optional<CoreError> last_error_;
};

}  // namespace

CoreResult<std::unique_ptr<OfflineEngine>> create_cloud_file_engine(FileEngineConfig config) {
  // Refers into `config`, so the config may be moved from only after the last check.
  const models::CloudProvider& provider = config.provider;
  const models::CloudModel* model = models::find_cloud_model(provider.models, config.model);
  if (!model) return engine_failure("{} has no model {}", provider.id, config.model);
  if (!model->batch) return engine_failure("{} does not support file transcription", config.model);
  if (is_blank(config.api_key) && provider.id != models::kManagedProviderId) {
    return engine_failure("{} needs an API key", provider.name);
  }
  // Checks the complete header, prefix included, so that a key with a line break fails here and
  // not at the first request.
  if (!net::check_headers({authorisation(provider, config.api_key)})) {
    return engine_failure("the API key for {} contains control characters", provider.name);
  }
  return std::make_unique<CloudFileEngine>(std::move(config));
}

}  // namespace dorsk::cloud
