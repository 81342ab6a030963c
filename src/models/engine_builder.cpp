/*
 * Turns a resolved model into an engine or a streaming session, according to its family. Each
 * builder gets its paths from one `FilePicker` and passes them to a sherpa or whisper.cpp factory;
 * a file that cannot be picked ends the build before the factory is called. For an imported model
 * the picker goes by position, so the sequence of calls on it matters, while the files of a
 * catalogue model are searched by name.
 */
#include "models/engine_builder.h"

#include "dorsk/base/text.h"
#include "dorsk/sherpa/engines.h"
#include "dorsk/whisper_cpp/engine.h"

namespace dorsk::models {
namespace {

using Engine = CoreResult<std::unique_ptr<OfflineEngine>>;

/// Hands out a model's files, which must be asked for in the order of an imported model's.
class FilePicker {
 public:
  /// `kind` names the model in errors.
  FilePicker(const ResolvedModel& resolved, std::string_view kind)
      : resolved_(resolved), kind_(kind) {}

  CoreResult<Path> graph(std::string_view role) { return pick(role, ".onnx", kind_, role); }
  CoreResult<Path> tokens() { return pick("", "tokens.txt", kind_, "tokens file"); }

  /// The one file of a model that has no other graph.
  CoreResult<Path> sole(std::string_view extension, std::string_view kind) {
    return pick("", extension, kind, fmt::format("{} file", extension));
  }

  // Encoder, decoder, joiner, tokens is also the order in which `inspect_onnx` lists the files of
  // an imported bundle.
  CoreResult<sherpa::TransducerFiles> transducer() {
    sherpa::TransducerFiles files;
    files.encoder = TRY(graph("encoder"));
    files.decoder = TRY(graph("decoder"));
    files.joiner = TRY(graph("joiner"));
    files.tokens = TRY(tokens());
    return files;
  }

 private:
  CoreResult<Path> pick(std::string_view word, std::string_view ending, std::string_view kind,
                        std::string_view what) {
    const std::vector<ModelFile>& files = resolved_.model.files;
    // An imported file may have any name, so its role follows from its place: the first call gets
    // `files[0]`, the second `files[1]`, and the word and ending are ignored. For a catalogue
    // model the first file that fits both is taken.
    if (resolved_.imported && picked_ < files.size()) return resolved_.dir / files[picked_++].name;
    for (const ModelFile& file : files) {
      if (contains(file.name, word) && file.name.ends_with(ending))
        return resolved_.dir / file.name;
    }
    return model_failure("{} has no {}", kind, what);
  }

  // Held by reference, so a picker must not outlive the model it was made from.
  const ResolvedModel& resolved_;
  std::string_view kind_;
  std::size_t picked_ = 0;
};

Engine build_whisper(const ResolvedModel& resolved, const std::string& language) {
  FilePicker files(resolved, "whisper model");
  const Path encoder = TRY(files.graph("encoder"));
  const Path decoder = TRY(files.graph("decoder"));
  const Path tokens = TRY(files.tokens());
  // Whisper has Cantonese as a language of its own only since large-v3. With an id that lacks
  // "large-v3", "yue" is passed on as "zh"; other languages go through unchanged.
  const bool lacks_cantonese = language == "yue" && !contains(resolved.model.id, "large-v3");
  return sherpa::create_sherpa_whisper_engine(encoder, decoder, tokens,
                                              lacks_cantonese ? "zh" : language);
}

Engine build_whisper_cpp(const ResolvedModel& resolved, const std::string& language) {
  constexpr std::string_view kKind = "whisper.cpp model";
  Path file = TRY(FilePicker(resolved, kKind).sole(".bin", kKind));
  return whisper_cpp::create_engine(
      whisper_cpp::EngineConfig::from_environment(std::move(file), language));
}

Engine build_sense_voice(const ResolvedModel& resolved, const std::string& language) {
  FilePicker files(resolved, "sense voice model");
  // Picked in a statement of its own, ahead of the tokens: C++ does not fix the order in which
  // arguments are evaluated, so within one call an imported model's two files could change places.
  const Path model = TRY(files.sole(".onnx", "model descriptor"));
  return sherpa::create_sense_voice_engine(model, TRY(files.tokens()), language);
}

Engine build_paraformer(const ResolvedModel& resolved) {
  constexpr std::string_view kKind = "paraformer model";
  FilePicker files(resolved, kKind);
  const Path model = TRY(files.sole(".onnx", kKind));
  return sherpa::create_paraformer_engine(model, TRY(files.tokens()));
}

}  // namespace

CoreResult<std::unique_ptr<OfflineEngine>> build_offline_engine(const ResolvedModel& resolved,
                                                                const std::string& language) {
  switch (const ModelFamily family = resolved.model.family) {
    case ModelFamily::Whisper: return build_whisper(resolved, language);
    case ModelFamily::WhisperCpp: return build_whisper_cpp(resolved, language);
    case ModelFamily::SenseVoice: return build_sense_voice(resolved, language);
    case ModelFamily::Paraformer: return build_paraformer(resolved);
    case ModelFamily::Parakeet:
      return sherpa::create_parakeet_engine(
          TRY(FilePicker(resolved, "parakeet model").transducer()));
    // A `StreamingTransducer` ends up here too, as it is opened through
    // `build_streaming_transducer`.
    default: return engine_failure("no engine for model family {} yet", family_name(family));
  }
}

CoreResult<std::unique_ptr<StreamingSession>> build_streaming_transducer(
    const ResolvedModel& resolved) {
  return sherpa::create_streaming_transducer(
      TRY(FilePicker(resolved, "streaming model").transducer()));
}

}  // namespace dorsk::models
