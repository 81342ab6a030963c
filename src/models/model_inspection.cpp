/*
 * Recognises a speech model from one file and gathers the others it needs from the same folder.
 * The extension picks the way: a GGML or GGUF file is judged by its first four bytes and stands
 * alone, while an ONNX graph is read for its model type. That type gives the family, and the
 * family says which graphs to look for; the token list and any separate weight files follow. Where
 * several files fit equally well, the result is an error instead of a guess.
 */
#include "models/model_inspection.h"

#include <algorithm>
#include <array>

#include "dorsk/base/text.h"
#include "dorsk/sherpa/onnx_summary.h"

namespace dorsk::models {
namespace {

// The order counts: Whisper uses the first two, Parakeet all three, and `FilePicker` asks for
// imported graphs in this order. A name with two roles, such as "encoder-decoder.onnx", is given
// the first.
constexpr std::array<std::string_view, 3> kRoles{"encoder", "decoder", "joiner"};
constexpr std::string_view kSupported =
    "Tallowick supports SenseVoice, Paraformer, Whisper, and NeMo Parakeet ASR exports.";

std::string lower_name(const Path& path) { return to_ascii_lower(path.filename().native()); }
std::string lower_stem(const Path& path) { return to_ascii_lower(path.stem().native()); }
std::string lower_extension(const Path& path) { return to_ascii_lower(path.extension().native()); }

bool is_one_of(std::string_view text, std::initializer_list<std::string_view> choices) {
  return std::ranges::count(choices, text) > 0;
}

/// The regular files beside `path` that are `wanted`, sorted.
template <class Wanted>
Result<std::vector<Path>> list_model_folder(const Path& path, Wanted wanted) {
  auto files = list_folder(path.parent_path());
  if (!files) return fail("cannot inspect model directory: {}", files.error().message());
  std::erase_if(*files, [&](const Path& file) { return !wanted(file) || !is_file(file); });
  return std::move(*files);
}

std::optional<std::string_view> bundle_role(const Path& path) {
  for (const std::string_view role : kRoles) {
    if (contains(lower_name(path), role)) return role;
  }
  return std::nullopt;
}

/// The file that is named like `path`, but for another role.
std::optional<Path> bundle_sibling(const Path& path, std::string_view role) {
  const auto own = bundle_role(path);
  if (!own) return std::nullopt;
  std::string name = path.filename();
  // Lowering ASCII letters keeps the length, so a position in the lowered name also fits the
  // original. For the role "decoder", "Base-Encoder.int8.onnx" gives "Base-decoder.int8.onnx".
  return path.parent_path() / name.replace(lower_name(path).find(*own), own->size(), role);
}

// Tries the chosen file itself, then its namesake, which keeps to the same variant, and then any
// graph in the folder with the role in its name. Only that last step can find several, and then
// the user has to choose.
Result<Path> find_bundle_graph(const Path& path, std::string_view role) {
  if (bundle_role(path) == role) return path;
  if (auto sibling = bundle_sibling(path, role); sibling && is_file(*sibling)) return *sibling;
  const std::vector<Path> graphs = TRY(list_model_folder(path, [&](const Path& file) {
    return lower_extension(file) == ".onnx" && contains(lower_name(file), role);
  }));
  if (graphs.empty()) return fail("the ONNX model bundle is missing its {} graph", role);
  if (graphs.size() == 1) return graphs.front();
  return fail("multiple ONNX {0} graphs were found; select the {0} file for the variant you want",
              role);
}

/// Of a bundle, often only the encoder has it.
Result<std::string> read_model_type(const Path& path) {
  // The chosen graph goes first. If no encoder can be found, the chosen graph merely takes its
  // place and is read a second time.
  for (const Path& graph : {path, find_bundle_graph(path, "encoder").value_or(path)}) {
    const auto summary = sherpa::read_onnx_summary(graph);
    if (!summary) return fail("cannot load ONNX model: {}", summary.error());
    if (summary->metadata.contains("model_type")) return std::string(summary->entry("model_type"));
  }
  return fail("This is an ONNX graph, but it has no sherpa-onnx model_type metadata. {}",
              kSupported);
}

Result<ModelFamily> family_of(const std::string& model_type) {
  const std::string type = to_ascii_lower(trim(model_type));
  // The hyphen admits types such as "whisper-tiny", but not every word that starts with "whisper".
  if (type == "whisper" || type.starts_with("whisper-")) return ModelFamily::Whisper;
  if (type == "paraformer") return ModelFamily::Paraformer;
  if (is_one_of(type, {"sense_voice", "sense_voice_ctc"})) return ModelFamily::SenseVoice;
  if (is_one_of(type, {"nemo_transducer", "encdecrnntbpemodel"})) return ModelFamily::Parakeet;
  return fail("Unsupported ONNX model_type '{}'. {}", model_type, kSupported);
}

Result<std::vector<Path>> find_graphs(const Path& path, ModelFamily family) {
  if (family != ModelFamily::Whisper && family != ModelFamily::Parakeet) return std::vector{path};
  std::vector<Path> graphs;
  for (const auto role : std::span(kRoles).first(family == ModelFamily::Whisper ? 2 : 3)) {
    graphs.push_back(TRY(find_bundle_graph(path, role)));
  }
  return graphs;
}

/// Among several, the one whose name begins most like the chosen file's.
Result<Path> find_token_list(const Path& path) {
  std::vector<Path> lists = TRY(list_model_folder(path, [](const Path& file) {
    return lower_name(file).ends_with(".txt") && contains(lower_name(file), "token");
  }));
  if (lists.empty()) {
    return fail("the ONNX speech model needs its tokens.txt (or *-tokens.txt) in the same folder");
  }
  // Counts the leading characters that two names share: for "base-encoder.onnx", "base-tokens.txt"
  // scores 5 and "tiny-tokens.txt" 0.
  const auto likeness = [chosen = lower_name(path)](const Path& list) {
    const std::string name = lower_name(list);
    return std::ranges::mismatch(chosen, name).in1 - chosen.begin();
  };
  std::ranges::sort(lists, std::greater(), likeness);
  // The best scores are now in front, so comparing the first two finds a tie. With "tokens.txt"
  // and "tiny-tokens.txt" beside "base-encoder.onnx", both score 0 and neither is taken.
  if (lists.size() > 1 && likeness(lists[0]) == likeness(lists[1])) {
    return fail("multiple token files were found; keep only the one for the selected ONNX model");
  }
  return lists.front();
}

bool holds_weights_of(const Path& file, const Path& graph) {
  if (!is_one_of(lower_extension(file), {".data", ".onnx_data", ".weights"})) return false;
  const Path stem = lower_stem(graph);
  // A precision is dropped from the stem: "encoder.int8.onnx" looks for names that start with
  // "encoder.", so "encoder.int8.onnx.data" and "encoder.data" both belong to it, but
  // "encoder-2.data" does not.
  const bool has_precision = is_one_of(stem.extension().native(), {".int8", ".fp16", ".fp32"});
  return lower_name(file).starts_with((has_precision ? stem.stem() : stem).native() + '.');
}

std::string default_custom_model_name(const Path& path, ModelFamily family) {
  const std::string stem = path.stem();
  std::string folder = path.parent_path().filename();
  // Such names tell nothing about the model, so the folder's name is preferred:
  // "sense-voice/model.int8.onnx" becomes "sense-voice". Names that are not valid UTF-8 are passed
  // over.
  const bool says_nothing = family != ModelFamily::WhisperCpp &&
                            is_one_of(lower_stem(path), {"model", "joiner", "encoder", "decoder",
                                                         "model.int8", "encoder.int8"});
  if (says_nothing && !folder.empty() && is_valid_utf8(folder)) return folder;
  return is_valid_utf8(stem) ? stem : "Custom model";
}

Result<FoundModel> inspect_onnx(const Path& path) {
  if (is_folder(path)) return fail("select an existing .onnx model file");
  const ModelFamily family = TRY(family_of(TRY(read_model_type(path))));
  const std::vector<Path> graphs = TRY(find_graphs(path, family));
  FoundModel found{default_custom_model_name(path, family), family, graphs};
  found.files.push_back(TRY(find_token_list(path)));
  const std::vector<Path> weights = TRY(list_model_folder(path, [&](const Path& file) {
    return std::ranges::any_of(graphs, std::bind_front(holds_weights_of, file));
  }));
  // Weights come last because `FilePicker` counts from the front: graphs, then tokens. Placed
  // earlier, a weight file would be handed out as the token list.
  found.files.insert(found.files.end(), weights.begin(), weights.end());
  return found;
}

Result<FoundModel> inspect_ggml(const Path& path) {
  const auto regular = size_of_file(path);  // Opening a pipe would block.
  const IoResult<File> file = regular ? File::open(path, File::Mode::Read) : fail(regular.error());
  if (!file) return fail("cannot open file: {}", file.error().message());
  std::array<char, 4> magic{};
  // A read error or a short file leaves fewer than four characters, which match none of the marks
  // below.
  const std::size_t size = file->read(magic).value_or(0);
  // "lmgg" is the GGML magic number as a little-endian machine stores it. The three marks are
  // accepted under either extension.
  if (!is_one_of({magic.data(), size}, {"lmgg", "ggml", "GGUF"})) {
    return fail("That file isn't a GGML/GGUF Whisper model.");
  }
  constexpr ModelFamily kFamily = ModelFamily::WhisperCpp;
  return FoundModel{default_custom_model_name(path, kFamily), kFamily, {path}};
}

}  // namespace

Result<FoundModel> inspect_model_file(const Path& path) {
  std::error_code unknown_folder;  // Leaves an empty path, which is refused below.
  // A bare "model.onnx" has no parent path; once absolute, it has a folder in which to look for
  // neighbours and from which to take a name.
  const Path chosen = absolute(path, unknown_folder);
  const std::string extension = lower_extension(chosen);
  if (extension == ".gguf" || extension == ".bin") return inspect_ggml(chosen);
  if (extension == ".onnx") return inspect_onnx(chosen);
  return fail("Import a supported speech model (.onnx, or Whisper GGML/GGUF .bin/.gguf).");
}

}  // namespace dorsk::models
