/*
 * Translates between the kind stored with an imported model and the family and languages that
 * belong to it. One table serves both directions, so an import and a later lookup agree. The JSON
 * functions share their keys, so a saved model can be read back.
 */
#include "models/custom_model.h"

#include <algorithm>

#include "dorsk/base/panic.h"

namespace dorsk::models {
namespace {

struct Kind {
  std::string_view name;
  ModelFamily family;
  std::vector<std::string> languages;
};

// Built on first use. Both lookups take the first match, so names and families each have to be
// unique here. The names are saved with the models: after a rename, models saved under the old one
// have an unknown kind.
const std::vector<Kind>& kinds() {
  static const std::vector<Kind> kKinds{
      {"whisper-cpp", ModelFamily::WhisperCpp, whisper_languages()},
      {"whisper-onnx", ModelFamily::Whisper, whisper_languages()},
      {"sense-voice-onnx", ModelFamily::SenseVoice, {"yue", "zh", "en", "ja", "ko"}},
      {"paraformer-onnx", ModelFamily::Paraformer, {"zh", "en"}},
      {"parakeet-onnx", ModelFamily::Parakeet, {"en"}}};
  return kKinds;
}

}  // namespace

Json to_json(const CustomModel& model) {
  return Json::object({{"id", model.id},
                       {"name", model.name},
                       {"kind", model.kind},
                       {"files", model.files},
                       {"size_bytes", model.size_bytes}});
}

void read_fields(RecordReader& reader, CustomModel& model) {
  reader.required("id", model.id);
  reader.required("name", model.name);
  reader.required("kind", model.kind);
  reader.required("files", model.files);
  // A record without a size is still read and keeps the size that the model had before, 0 by
  // default.
  reader.optional("size_bytes", model.size_bytes);
}

std::string_view custom_model_kind(ModelFamily family) {
  const auto kind = std::ranges::find(kinds(), family, &Kind::family);
  // The family comes from the program itself, so one outside the table is a mistake in the code
  // and not an error to report.
  if (kind == kinds().end()) panic("this family cannot be imported");
  return kind->name;
}

std::optional<CatalogModel> custom_model_descriptor(const CustomModel& model) {
  const auto kind = std::ranges::find(kinds(), model.kind, &Kind::name);
  // The kind may come from a saved file, so an unknown one gives no row and does not panic.
  if (kind == kinds().end()) return std::nullopt;
  CatalogModel row{.id = model.id,
                   .label = model.name,
                   .languages = kind->languages,
                   .description = model.kind.ends_with("-onnx")
                                      ? "Imported custom ONNX speech model."
                                      : "Imported custom model.",
                   .family = kind->family};
  for (const std::string& name : model.files) row.files.push_back({.name = name});
  return row;
}

}  // namespace dorsk::models
