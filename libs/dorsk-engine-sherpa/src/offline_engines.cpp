/*
 * Builds the offline speech recognisers on the toolkit and runs audio through them. A factory
 * checks the files, fills a config with pointers into the caller's strings and has create_engine
 * load the model. ToolkitEngine::transcribe then does the shared work: it calls the virtual
 * recognize, where the families differ, and makes at most one segment of the outcome. Each
 * decoding gets a stream of its own, so nothing heard in one call carries over to the next.
 */
#include <algorithm>
#include <array>

#include "dorsk/core/annotations.h"
#include "dorsk/core/quiet_point.h"
#include "dorsk/core/spoken_text.h"
#include "dorsk/core/tuning.h"
#include "dorsk/sherpa/engines.h"
#include "model_checks.h"
#include "recognition.h"
#include "toolkit.h"

namespace dorsk::sherpa {
namespace {

using Recognizer = CHandle<const SherpaOnnxOfflineRecognizer, SherpaOnnxDestroyOfflineRecognizer>;
using Stream = CHandle<const SherpaOnnxOfflineStream, SherpaOnnxDestroyOfflineStream>;
using StreamResult =
    CHandle<const SherpaOnnxOfflineRecognizerResult, SherpaOnnxDestroyOfflineRecognizerResult>;

// Everything is copied, since the toolkit's result is destroyed along with the caller's handle.
// Tokens and timestamps are taken together or not at all, because timed_words pairs them by index.
Recognition copy_of(const SherpaOnnxOfflineRecognizerResult& result) {
  Recognition heard{.text = to_valid_utf8(result.text ? result.text : "")};
  if (result.count > 0 && result.tokens_arr && result.timestamps) {
    heard.tokens.assign(result.tokens_arr, result.tokens_arr + result.count);
    heard.timestamps.assign(result.timestamps, result.timestamps + result.count);
  }
  return heard;
}

class ToolkitEngine : public OfflineEngine {
 public:
  ToolkitEngine(const char* name, Recognizer recognizer)
      : name_(name), recognizer_(std::move(recognizer)) {}

  std::string name() const override { return name_; }

  CoreResult<Transcript> transcribe(SampleView samples, std::uint32_t rate) override {
    const std::int32_t valid_rate = toolkit_rate(rate);
    const Duration duration = samples_to_duration(samples.size(), valid_rate);
    // Less fills no input frame of the models, and holds no word either.
    if (duration < 100ms) return Transcript();
    // Only a failed call becomes an error, under the engine's name. Audio in which nothing was
    // recognised gives an empty transcript instead.
    const auto heard = call_toolkit([&] { return recognize(samples, valid_rate); });
    if (!heard) return engine_failure("{}: {}", name_, heard.error());
    return segment_from_tokens(*heard, duration);
  }

 protected:
  virtual Recognition recognize(SampleView samples, std::int32_t rate) const {
    const Stream stream(SherpaOnnxCreateOfflineStream(recognizer_.get()));
    // An empty recognition has a blank text, which segment_from_tokens turns into a transcript
    // without segments.
    if (!stream) return {};
    SherpaOnnxAcceptWaveformOffline(stream.get(), rate, samples.data(), toolkit_count(samples));
    SherpaOnnxDecodeOfflineStream(recognizer_.get(), stream.get());
    // Declared after the stream, so that it is destroyed before it.
    const StreamResult result(SherpaOnnxGetOfflineStreamResult(stream.get()));
    return result ? copy_of(*result) : Recognition();
  }

 private:
  // Not copied, so the characters must outlive the engine; the factories pass string literals.
  const char* name_;
  Recognizer recognizer_;
};

class ParaformerEngine final : public ToolkitEngine {
 public:
  using ToolkitEngine::ToolkitEngine;

 private:
  Recognition recognize(SampleView samples, std::int32_t rate) const override {
    Recognition heard = ToolkitEngine::recognize(samples, rate);
    // Has to happen before transcribe builds the words, because the code that times them expects a
    // mark where a word starts, not where one goes on.
    mark_word_starts(heard.tokens);
    return heard;
  }
};

class ParakeetEngine final : public ToolkitEngine {
 public:
  using ToolkitEngine::ToolkitEngine;

 private:
  Recognition recognize(SampleView samples, std::int32_t rate) const override {
    // Tokens and timestamps are left out on purpose of the return value, so the segment spans the
    // whole audio and has text but no timed words.
    return {.text = ToolkitEngine::recognize(samples, rate).text};
  }
};

class WhisperEngine final : public ToolkitEngine {
 public:
  using ToolkitEngine::ToolkitEngine;

 private:
  /// The toolkit drops whatever follows the first 29.5 s, so longer audio goes in pieces.
  Recognition recognize(SampleView samples, std::int32_t rate) const override {
    const auto second = static_cast<std::size_t>(rate);
    Recognition whole;
    while (!samples.empty()) {
      // What fits in 29 s goes whole, which stays under the toolkit's limit. Otherwise the cut is
      // sought between 15 s and 25 s, so as not to split a word: 40 s at 16 kHz is 640000 samples,
      // and the cut falls between 240000 and 400000. Each piece must hold at least one sample, or
      // the loop would not end.
      const std::size_t size = samples.size() <= 29 * second
                                   ? samples.size()
                                   : quietest_point(samples, 15 * second, 25 * second);
      // The qualified name picks the base version; a plain call would be virtual and come back
      // here without end.
      const Recognition piece = ToolkitEngine::recognize(samples.first(size), rate);
      // Only text is gathered. Timestamps count from the start of their own piece, so they could
      // not be joined as they are.
      append_spoken_text(whole.text, without_annotations(piece.text));
      samples = samples.subspan(size);
    }
    return whole;
  }
};

CoreError init_error(std::string_view family, std::string_view reason) {
  return {CoreError::Kind::Engine, fmt::format("{} init: {}", family, reason)};
}

/// Loads the model that `config` names, unless `check` has found it unusable.
template <class Engine>
CoreResult<std::unique_ptr<OfflineEngine>> create_engine(const char* name, const Result<>& check,
                                                         SherpaOnnxOfflineRecognizerConfig config,
                                                         const CoreError& failure) {
  // `check` was worked out by the caller before this call. Its reason goes to standard error,
  // while the caller of the factory receives the general `failure`.
  if (!passed(check)) return fail(failure);
  config.model_config.num_threads = asr_thread_count();
  // May run once for each provider that create_with_provider tries. It changes this function's own
  // copy of the config, whose other pointers still lead to the strings of the factory's caller, so
  // loading has to be done before that caller lets them go.
  const auto create = [&](const char* provider) {
    config.model_config.provider = provider;
    return Recognizer(SherpaOnnxCreateOfflineRecognizer(&config));
  };
  return std::make_unique<Engine>(name, TRY(create_with_provider(create, failure)));
}

}  // namespace

CoreResult<std::unique_ptr<OfflineEngine>> create_sense_voice_engine(const Path& model,
                                                                     const Path& tokens,
                                                                     const std::string& language) {
  // The toolkit takes a C string, which ends at the first NUL: "en\0x" would reach it as "en" and
  // pass for a known language.
  if (contains(language, '\0')) return engine_failure("language has an interior NUL");
  const Result<> check = check_sense_voice(model, tokens);
  // The toolkit refuses any other, and says why only on standard error.
  constexpr std::array kLanguages{"", "auto", "zh", "en", "ja", "ko", "yue"};
  // The language is judged only when the files are in order; otherwise create_engine reports the
  // model, which is the more basic problem.
  if (check && std::ranges::count(kLanguages, language) == 0) {
    return fail(init_error("sense-voice", fmt::format("unknown language {}", language)));
  }
  SherpaOnnxOfflineRecognizerConfig config{.feat_config = {kSpeechRate, 80}};
  config.model_config.sense_voice = {.model = model.c_str(),
                                     .language = language.empty() ? "auto" : language.c_str(),
                                     .use_itn = 1};
  config.model_config.tokens = tokens.c_str();
  return create_engine<ToolkitEngine>("sherpa-sense-voice", check, config,
                                      init_error("sense-voice", "Failed to create recognizer"));
}

CoreResult<std::unique_ptr<OfflineEngine>> create_sherpa_whisper_engine(const Path& encoder,
                                                                        const Path& decoder,
                                                                        const Path& tokens,
                                                                        std::string language) {
  const auto known = check_whisper(encoder, decoder, tokens);
  // "auto" is not among the model's codes, so it is turned into the empty string, which the test
  // below lets through.
  if (language == "auto") language.clear();
  // An empty list means an English-only model, for which any language is accepted. When the check
  // itself has failed, create_engine reports that instead.
  if (known && !known->empty() && !language.empty() && std::ranges::count(*known, language) == 0) {
    return fail(init_error("whisper", fmt::format("unknown language {}", language)));
  }
  SherpaOnnxOfflineRecognizerConfig config{.feat_config = {kSpeechRate, 512},
                                           .decoding_method = kGreedySearch};
  config.model_config.whisper = {.encoder = encoder.c_str(),
                                 .decoder = decoder.c_str(),
                                 .language = language.c_str(),
                                 .task = "transcribe"};
  config.model_config.tokens = tokens.c_str();
  // create_engine wants a check without a value, so the list of codes is dropped and just success
  // or the error is passed on.
  return create_engine<WhisperEngine>("sherpa-whisper", known ? Result<>() : fail(known.error()),
                                      config, init_error("whisper", "Failed to create recognizer"));
}

CoreResult<std::unique_ptr<OfflineEngine>> create_paraformer_engine(const Path& model,
                                                                    const Path& tokens) {
  SherpaOnnxOfflineRecognizerConfig config{.feat_config = {kSpeechRate, 80},
                                           .decoding_method = kGreedySearch};
  config.model_config.paraformer.model = model.c_str();
  config.model_config.tokens = tokens.c_str();
  return create_engine<ParaformerEngine>(
      "sherpa-paraformer", check_paraformer(model, tokens), config,
      init_error("paraformer", "Failed to create Paraformer recognizer"));
}

CoreResult<std::unique_ptr<OfflineEngine>> create_parakeet_engine(const TransducerFiles& files) {
  SherpaOnnxOfflineRecognizerConfig config{.decoding_method = kGreedySearch};
  config.model_config.transducer = {.encoder = files.encoder.c_str(),
                                    .decoder = files.decoder.c_str(),
                                    .joiner = files.joiner.c_str()};
  config.model_config.tokens = files.tokens.c_str();
  // The encoder, decoder and joiner fields serve several kinds of transducer, so the kind is named
  // here.
  config.model_config.model_type = "nemo_transducer";
  return create_engine<ParakeetEngine>(
      "sherpa-parakeet", check_parakeet(files), config,
      init_error("parakeet", "SherpaOnnxCreateOfflineRecognizer failed"));
}

}  // namespace dorsk::sherpa
