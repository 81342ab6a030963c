#include "models/whisper_analyzer.h"

#include <algorithm>
#include <array>

#include "dorsk/base/text.h"
#include "dorsk/speech/phrase_recognition.h"
#include "models/engine_builder.h"
#include "models/stage_builder.h"

namespace dorsk::models {
namespace {

/// Those that answer soon enough on a processor; the first suits best.
constexpr std::array kModels{"whisper-base", "whisper-small", "whisper-tiny"};

std::string whisper_language(std::string_view locale) {
  if (equals_ignoring_ascii_case(locale, "zh-HK")) return "yue";
  const std::string language = to_ascii_lower(split(locale, '-').front());
  return language == "nb" ? "no" : language;
}

class WhisperAnalyzer final : public speech::Analyzer {
 public:
  WhisperAnalyzer(const ModelStore& store, std::string language)
      : store_(store), language_(std::move(language)) {}

  std::uint32_t sample_rate() const override { return kSpeechRate; }

  Result<> install_assets(std::stop_token stop) override {
    const auto installed = std::ranges::find_if(
        kModels, [&](const char* id) { return is_model_installed(store_.models_dir, id); });
    const char* id = installed == kModels.end() ? kModels.front() : *installed;
    const auto no_progress = [](std::uint64_t, std::uint64_t) {};
    model_.dir = TRY(install_model(store_, id, no_progress, stop).map_error(format_core_error));
    model_.model = *find_model(store_.catalogue, id);
    return {};
  }

  Result<> analyze(Channel<Samples>& input, const ResultSink& report,
                   std::stop_token stop) override {
    const auto engine = TRY(build_offline_engine(model_, language_).map_error(format_core_error));
    const auto segmenter = build_voice_activity_detector(SourceKind::Mic);
    return speech::recognise_phrases(*segmenter, *engine, input, report, stop)
        .map_error(format_core_error);
  }

 private:
  const ModelStore& store_;
  std::string language_;
  ResolvedModel model_;
};

}  // namespace

speech::AnalyzerFactory whisper_analyzers(const ModelStore& store) {
  return [&store](const std::string& locale) {
    return std::make_unique<WhisperAnalyzer>(store, whisper_language(locale));
  };
}

}  // namespace dorsk::models
