/*
 * Looks into model and token files ahead of the toolkit and turns what does not fit into an error.
 * Each check reads its graphs through read_graph, which demands certain metadata, and then
 * compares entries, widths or token lists where the family calls for it. TRY leaves at the first
 * failure, so later steps can count on what earlier ones established. No state is kept between
 * calls, and apart from check_whisper, which hands back language codes, a check yields just
 * success or a reason.
 */
#include "model_checks.h"

#include <algorithm>

#include "dorsk/base/encoding.h"
#include "dorsk/base/log.h"
#include "dorsk/base/numbers.h"
#include "dorsk/base/text.h"
#include "dorsk/sherpa/onnx_summary.h"

namespace dorsk::sherpa {
namespace {

using Keys = std::initializer_list<std::string_view>;
using Tokens = std::map<std::string, std::uint64_t>;

/// A graph whose metadata has a whole number under each of `numbers` and anything under `others`.
Result<OnnxSummary> read_graph(const Path& path, Keys numbers = {}, Keys others = {}) {
  auto graph = read_onnx_summary(path);
  if (!graph) return fail("{}: {}", path.string(), graph.error());
  const auto lacks = [&](std::string_view key) {
    return fail("{}: no usable '{}' in its metadata; is it of another family?", path.string(), key);
  };
  for (const std::string_view key : numbers) {
    // An absent key reads as an empty entry, so absence and a value that is no whole number end in
    // the same message. White space around the number is accepted.
    if (!parse_u64(trim(graph->entry(key)))) return lacks(key);
  }
  for (const std::string_view key : others) {
    if (graph->entry(key).empty()) return lacks(key);
  }
  return graph;
}

Result<> expect_entry(const OnnxSummary& graph, std::string_view key, Keys allowed) {
  // The comparison is exact, so an entry with stray spaces or other capitals is refused.
  if (std::ranges::count(allowed, graph.entry(key)) > 0) return {};
  return fail("unsupported {} '{}'", key, graph.entry(key));
}

/// The toolkit splits at ASCII white space only: a no-break space is a token like any other.
std::vector<std::string_view> words_of(std::string_view line) {
  constexpr std::string_view kSpace = " \t\r\v\f";
  std::vector<std::string_view> words;
  for (auto start = line.find_first_not_of(kSpace); start != line.npos;) {
    const auto end = line.find_first_of(kSpace, start);
    // For the last word `end` may be npos: substr then stops at the end of the line, and the next
    // search, starting at npos, finds nothing and ends the loop.
    words.push_back(line.substr(start, end - start));
    start = line.find_first_not_of(kSpace, end);
  }
  return words;
}

/// A line is a token and its number; a number by itself stands for the space.
Result<Tokens> read_tokens(const Path& path) {
  const auto text = read_file(path);
  if (!text) return fail("{}: {}", path.string(), text.error().message());
  Tokens tokens;
  for (const std::string_view line : split(*text, '\n')) {
    const std::vector<std::string_view> words = words_of(line);
    if (words.empty()) continue;
    const auto id = parse_u64(words.back());
    // "a 7" and "7" pass, while "a b 7" has a word too many and "a b" ends in no number.
    if (!id || words.size() > 2) return fail("{}: malformed token list", path.string());
    // emplace keeps the first number of a repeated token, so the size of the map counts distinct
    // tokens, which check_parakeet relies on.
    tokens.emplace(words.size() == 2 ? words.front() : " ", *id);
  }
  if (tokens.empty()) return fail("{}: empty token list", path.string());
  return tokens;
}

}  // namespace

Result<> check_sense_voice(const Path& model, const Path& tokens) {
  TRY(read_graph(
      model,
      {"vocab_size", "lfr_window_size", "lfr_window_shift", "normalize_samples", "with_itn",
       "without_itn", "lang_auto", "lang_zh", "lang_en", "lang_ja", "lang_ko", "lang_yue"},
      {"neg_mean", "inv_stddev"}));
  TRY(read_tokens(tokens));
  return {};
}

Result<> check_paraformer(const Path& model, const Path& tokens) {
  const OnnxSummary graph = TRY(read_graph(
      model, {"vocab_size", "lfr_window_size", "lfr_window_shift"}, {"neg_mean", "inv_stddev"}));
  // The keys asked for above are also among those of SenseVoice, so such a model would get this
  // far. `with_itn`, which check_sense_voice demands, tells the two apart.
  if (graph.metadata.contains("with_itn")) return fail("{}: is SenseVoice", model.string());
  TRY(read_tokens(tokens));
  return {};
}

Result<> check_parakeet(const TransducerFiles& files) {
  const OnnxSummary encoder = TRY(read_graph(
      files.encoder, {"vocab_size", "subsampling_factor", "pred_rnn_layers", "pred_hidden"}));
  TRY(read_graph(files.decoder));
  const OnnxSummary joiner = TRY(read_graph(files.joiner));
  const Tokens tokens = TRY(read_tokens(files.tokens));

  // The blank follows the vocabulary; a TDT joiner also scores durations after it.
  const std::uint64_t blank = *parse_u64(trim(encoder.entry("vocab_size")));
  // With a vocab_size of 1024, `<blk>` must have the number 1024 and the list must hold 1025
  // distinct tokens.
  const auto listed = tokens.find("<blk>");
  if (listed == tokens.end() || listed->second != blank || tokens.size() != blank + 1) {
    return fail("{}: does not belong to this model", files.tokens.string());
  }
  const bool is_tdt = encoder.entry("is_tdt") == "1" || contains(encoder.entry("url"), "tdt");
  // With the blank at 1024, a plain joiner must be exactly 1025 wide and a TDT joiner wider than
  // that. A graph that does not state its width passes, as there is nothing to compare.
  if (const auto width = joiner.output_width;
      width && (is_tdt ? *width <= blank + 1 : *width != blank + 1)) {
    return fail("{}: does not belong to this model", files.joiner.string());
  }
  return {};
}

Result<> check_zipformer(const TransducerFiles& files) {
  const OnnxSummary encoder =
      TRY(read_graph(files.encoder, {"T", "decode_chunk_len"},
                     {"encoder_dims", "attention_dims", "num_encoder_layers", "cnn_module_kernels",
                      "left_context_len"}));
  TRY(expect_entry(encoder, "model_type", {"zipformer"}));
  TRY(read_graph(files.decoder, {"vocab_size", "context_size"}));
  TRY(read_graph(files.joiner));
  TRY(read_tokens(files.tokens));
  return {};
}

Result<std::vector<std::string>> check_whisper(const Path& encoder, const Path& decoder,
                                               const Path& tokens) {
  const OnnxSummary graph = TRY(read_graph(
      encoder,
      {"n_mels", "n_text_layer", "n_text_ctx", "n_text_state", "n_vocab", "sot", "eot", "blank_id",
       "translate", "transcribe", "is_multilingual", "no_timestamps", "no_speech"},
      {"sot_sequence"}));
  const OnnxSummary decoding = TRY(read_graph(decoder));
  // The encoder carries the vocabulary size and the decoder scores it, so a mismatch means that
  // the two files come from different models. An unstated width passes.
  if (decoding.output_width && decoding.output_width != parse_u64(trim(graph.entry("n_vocab")))) {
    return fail("{}: does not belong to this model", decoder.string());
  }
  const Tokens listed = TRY(read_tokens(tokens));
  for (const auto& [token, id] : listed) {
    // Whisper lists its tokens in base64, which entries of other lists tend not to be. The space
    // is what read_tokens stores for a number by itself, so it must be let through.
    if (token != " " && token != "=" && !from_base64(token)) {
      return fail("{}: not a Whisper token list", tokens.string());
    }
  }
  // English-only models leave here, so they need no lists of languages.
  if (graph.entry("is_multilingual") == "0") return std::vector<std::string>();
  const auto codes = split(graph.entry("all_language_codes"), ',');
  // The two lists run in parallel, so "en,zh" needs two language tokens. The first code is tested
  // because an absent list would otherwise count as one language without a name.
  if (codes.front().empty() ||
      codes.size() != split(graph.entry("all_language_tokens"), ',').size()) {
    return fail("{}: its list of languages is malformed", encoder.string());
  }
  return std::vector<std::string>(codes.begin(), codes.end());
}

Result<> check_silero(const Path& model) {
  // It carries no metadata of its own, unlike the models of the other families.
  if (!TRY(read_graph(model)).entry("model_type").empty()) {
    return fail("{}: is of another family", model.string());
  }
  return {};
}

Result<> check_gtcrn(const Path& model) {
  const OnnxSummary graph =
      TRY(read_graph(model, {"version", "sample_rate", "n_fft", "hop_length", "window_length"},
                     {"window_type", "conv_cache_shape", "tra_cache_shape", "inter_cache_shape"}));
  return expect_entry(graph, "model_type", {"gtcrn"});
}

Result<> check_speaker_embedding(const Path& model) {
  const OnnxSummary graph =
      TRY(read_graph(model, {"output_dim", "sample_rate", "normalize_samples"}, {"language"}));
  return expect_entry(graph, "framework", {"3d-speaker", "wespeaker"});
}

Result<> check_speaker_segmentation(const Path& model) {
  const OnnxSummary graph =
      TRY(read_graph(model, {"sample_rate", "window_size", "receptive_field_size",
                             "receptive_field_shift", "num_speakers", "num_classes"}));
  return expect_entry(graph, "powerset_max_classes", {"1", "2"});
}

bool passed(const Result<>& check) {
  // Callers go on to report a broader failure, so the precise reason is printed here.
  if (!check) print_diagnostic("dorsk: unusable model: {}", check.error());
  return check.has_value();
}

}  // namespace dorsk::sherpa
