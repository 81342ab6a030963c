/*
 * Turns the JSON description of a pre-tokenizer into a function that cuts a text into words. Some
 * steps only cut, while others also rewrite: one writes blanks as a mark, another spells bytes as
 * printable characters. A sequence and the byte-level step are both built as chains, in which
 * every step is run on each word of the step before. Errors in the options surface while loading,
 * those of a pattern search while cutting.
 */
#include "tokenizer/pre_tokenizer.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "dorsk/base/text.h"
#include "tokenizer/options.h"
#include "tokenizer/pattern.h"

namespace dorsk::embed {
namespace {

// The words are copied into strings, since split_like_bert() passes a text that ends with its own
// call.
Words split_at_white_space(std::string_view text) {
  const auto words = split_white_space(text);
  return {words.begin(), words.end()};
}

/// Every punctuation mark is a word, and so is every ASCII symbol.
Words split_like_bert(std::string_view text) {
  std::string spaced;
  // Blanks are put around each mark and the text is then cut at white space, so "don't" gives
  // "don", "'" and "t". Beyond ASCII only punctuation counts: "$" is cut off, but "€", a currency
  // symbol, is not.
  for (const char32_t c : to_chars(text)) {
    const bool isolate =
        c < 0x80 ? std::ispunct(static_cast<int>(c)) : general_category(c)[0] == 'P';
    if (isolate) spaced += ' ';
    append_char(spaced, c);
    if (isolate) spaced += ' ';
  }
  return split_at_white_space(spaced);
}

/// Writes blanks as a visible mark, which begins a word.
Result<PreTokenizer> load_metaspace(Options& options) {
  const auto mark = options.get<std::string>("replacement");
  if (char_count(mark) != 1) return fail("pre_tokenizer: the replacement must be one character");
  options.expect("str_rep", mark);
  options.expect("add_prefix_space", true);
  options.expect("prepend_scheme", "always");
  return [mark, split = options.get("split", true)](std::string_view text) {
    std::string marked = replace_all(text, " ", mark);
    // A text that began with a blank already starts with the mark and gets no second one.
    if (!marked.starts_with(mark)) marked.insert(0, mark);
    Words words;
    // The search starts at 1 to pass over the mark that begins the word, which also keeps every
    // word from being empty. With "_" as the mark, "a b" becomes "_a_b" and then "_a" and "_b";
    // without `split` it stays one word. Byte 1 may lie inside a longer mark, but in UTF-8 no
    // match can begin there.
    for (std::string_view rest = marked; !rest.empty(); rest.remove_prefix(words.back().size())) {
      words.emplace_back(rest.substr(0, split ? rest.find(mark, 1) : rest.size()));
    }
    return words;
  };
}

/// The matches are words, and so is what lies between them.
PreTokenizer isolate_matches(Pattern pattern) {
  return [pattern = std::move(pattern)](std::string_view text) -> Result<Words> {
    Words words;
    for (const auto& piece : TRY(pattern.partition(text))) words.emplace_back(piece.text);
    return words;
  };
}

Result<PreTokenizer> load_split(Options& options) {
  options.expect("behavior", "Isolated");
  options.skip({"invert"});  // It cuts at the same places.
  return isolate_matches(TRY(Pattern::load(options["pattern"])));
}

/// Writes each byte as a printable character, so that a vocabulary can cover every text.
Words spell_bytes(std::string_view text) {
  // The table is built once, on the first call. Printable bytes stand for themselves and the
  // others take the characters from 256 on, in order, so no two bytes share a spelling: 0 to 32
  // become 256 to 288, which makes a blank U+0120 and a line feed U+010A.
  static const auto kSpelling = [] {
    std::array<char32_t, 256> spelling{};
    char32_t next_spare = 256;
    for (char32_t byte = 0; byte < spelling.size(); ++byte) {
      const bool printable = (byte > ' ' && byte < 0x7F) || (byte > 0xA0 && byte != 0xAD);
      spelling[byte] = printable ? byte : next_spare++;
    }
    return spelling;
  }();
  std::string spelled;
  // This goes by bytes, not characters: "é" is C3 A9 in UTF-8 and is spelled "Ã©".
  for (const unsigned char byte : text) append_char(spelled, kSpelling[byte]);
  return {spelled};
}

/// Each step cuts the words of the one before it further.
PreTokenizer chain(std::vector<PreTokenizer> steps) {
  return [steps = std::move(steps)](std::string_view text) -> Result<Words> {
    // Starts with the whole text as a single word, which is also the result if there are no steps.
    Words words{std::string(text)};
    for (const PreTokenizer& step : steps) {
      // The exchange empties `words` for the new parts, while the loop runs over the old list.
      for (const std::string& word : std::exchange(words, {})) {
        Words parts = TRY(step(word));
        std::ranges::move(parts, std::back_inserter(words));
      }
    }
    return words;
  };
}

Result<PreTokenizer> load_byte_level(Options& options) {
  // A word takes one blank before it along. `\s+(?!\S)` therefore leaves the last blank of a run
  // to the word that follows: "a  b" gives "a", " " and " b".
  constexpr std::string_view kWord =
      R"('s|'t|'re|'ve|'m|'ll|'d| ?\p{L}+| ?\p{N}+| ?[^\s\p{L}\p{N}]+|\s+(?!\S)|\s+)";
  options.expect("add_prefix_space", false);
  options.skip({"trim_offsets"});
  if (!options.get("use_regex", true)) return spell_bytes;
  // Cutting has to come before spelling, since the expression looks for real blanks and letters,
  // and a spelled blank is no longer white space.
  return chain({isolate_matches(TRY(Pattern::from_regex(kWord))), spell_bytes});
}

Result<PreTokenizer> load_sequence(std::span<const Json> descriptions) {
  std::vector<PreTokenizer> steps;
  for (const Json& step : descriptions) steps.push_back(TRY(load_pre_tokenizer(step)));
  return chain(std::move(steps));
}

}  // namespace

Result<PreTokenizer> load_pre_tokenizer(const Json& json) {
  if (json.is_null()) return chain({});
  return Options::load(json, "pre_tokenizer", [](Options& options) -> Result<PreTokenizer> {
    const std::string type = options.type();
    if (type == "Sequence") return load_sequence(options.get<Json::Array>("pretokenizers"));
    if (type == "WhitespaceSplit") return split_at_white_space;
    if (type == "BertPreTokenizer") return split_like_bert;
    if (type == "Metaspace") return load_metaspace(options);
    if (type == "Split") return load_split(options);
    if (type == "ByteLevel") return load_byte_level(options);
    return options.unsupported_type();
  });
}

}  // namespace dorsk::embed
