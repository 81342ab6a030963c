/*
 * Turns the JSON description of a normalizer into a function that rewrites a text. The type picks
 * a loader, which reads the options once and returns a callable that owns what it needs, so
 * nothing refers back to the description. A sequence loads its steps through the same entry point
 * and may therefore contain further sequences. Running can fail as well as loading, since a
 * pattern search may report an error, and a sequence stops at the first step that does.
 */
#include "tokenizer/normalizer.h"

#include <algorithm>

#include "dorsk/base/encoding.h"
#include "dorsk/base/text.h"
#include "tokenizer/chars_map.h"
#include "tokenizer/options.h"
#include "tokenizer/pattern.h"

namespace dorsk::embed {
namespace {

bool is_unprintable(char32_t c) {
  // These three are in category Cc, but are kept so that the caller can turn them into blanks
  // instead of joining the words around them.
  if (c == '\t' || c == '\n' || c == '\r') return false;
  const std::string_view category = general_category(c);
  // U+FFFD has to be named because its category is So, a symbol.
  return c == U'\uFFFD' || category == "Cc" || category == "Cf" || category == "Co";
}

/// BERT's own list, which leaves out kana, Hangul and the newer Han blocks.
bool is_chinese(char32_t c) {
  constexpr std::pair<char32_t, char32_t> kBlocks[] = {
      {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xF900, 0xFAFF},  {0x20000, 0x2A6DF},
      {0x2A700, 0x2B81F}, {0x2B920, 0x2CEAF}, {0x2F800, 0x2FA1F}};
  return std::ranges::any_of(kBlocks,
                             [&](auto block) { return c >= block.first && c <= block.second; });
}

// Decomposing first makes the accents separate characters: "é" becomes "e" and U+0301, whose
// category is Mn, and only "e" stays. What is left is not composed again.
std::string without_accents(std::string_view text) {
  std::u32string chars = to_chars(to_nfd(text));
  std::erase_if(chars, [](char32_t c) { return general_category(c) == "Mn"; });
  return to_utf8(chars);
}

struct BertNormalizer {
  // Accents are stripped by default exactly when the text is lowercased. That default reads the
  // member `lowercase`, so it must stay declared before `strip_accents`, as members are
  // initialised in the order of declaration.
  explicit BertNormalizer(Options& options)
      : clean_text(options.get("clean_text", true)),
        isolate_chinese(options.get("handle_chinese_chars", true)),
        lowercase(options.get("lowercase", true)),
        strip_accents(options.get("strip_accents", lowercase)) {}

  std::string operator()(std::string_view text) const {
    std::string out;
    for (const char32_t c : to_chars(text)) {
      if (clean_text && is_unprintable(c)) continue;
      const bool isolate = isolate_chinese && is_chinese(c);
      // The blanks make each such character a word of its own once the text is cut at white space:
      // "a中b" becomes "a 中 b".
      if (isolate) out += ' ';
      append_char(out, clean_text && is_white_space(c) ? U' ' : c);
      if (isolate) out += ' ';
    }
    if (strip_accents) out = without_accents(out);
    // The dotted capital I is the one letter whose lower case is two characters.
    return lowercase ? to_lower(replace_all(out, "\u0130", "i\u0307")) : out;
  }

  bool clean_text;
  bool isolate_chinese;
  bool lowercase;
  bool strip_accents;
};

Result<Normalizer> load_precompiled(Options& options) {
  const auto bytes = from_base64(options.get<std::string>("precompiled_charsmap"));
  CharsMap map = TRY(CharsMap::parse(bytes.value_or("")));
  return [map = std::move(map)](std::string_view text) { return map.normalize(text); };
}

Result<Normalizer> load_replace(Options& options) {
  const Pattern pattern = TRY(Pattern::load(options["pattern"]));
  const auto content = options.get<std::string>("content");
  return [=](std::string_view text) -> Result<std::string> {
    std::string out;
    // The content is inserted literally, once per match: replacing " " by "_" turns "a  b" into
    // "a__b". An empty match yields no piece and so inserts nothing.
    for (const auto& piece : TRY(pattern.partition(text))) {
      out += piece.matches ? content : piece.text;
    }
    return out;
  };
}

Normalizer load_strip(Options& options) {
  return [left = options.get<bool>("strip_left"),
          right = options.get<bool>("strip_right")](std::string_view text) {
    if (left) text = trim_start(text);
    return std::string(right ? trim_end(text) : text);
  };
}

Result<Normalizer> load_sequence(std::span<const Json> descriptions) {
  std::vector<Normalizer> steps;
  for (const Json& description : descriptions) steps.push_back(TRY(load_normalizer(description)));
  return [steps = std::move(steps)](std::string_view text) -> Result<std::string> {
    std::string out(text);
    // Each step sees the output of the one before, so the order in the description matters. With
    // no steps the text comes back unchanged.
    for (const Normalizer& step : steps) out = TRY(step(out));
    return out;
  };
}

}  // namespace

Result<Normalizer> load_normalizer(const Json& json) {
  if (json.is_null()) return load_sequence({});
  return Options::load(json, "normalizer", [](Options& options) -> Result<Normalizer> {
    const std::string type = options.type();
    if (type == "Sequence") return load_sequence(options.get<Json::Array>("normalizers"));
    if (type == "BertNormalizer") return BertNormalizer(options);
    if (type == "Precompiled") return load_precompiled(options);
    if (type == "Replace") return load_replace(options);
    if (type == "Strip") return load_strip(options);
    if (type == "NFC") return to_nfc;
    return options.unsupported_type();
  });
}

}  // namespace dorsk::embed
