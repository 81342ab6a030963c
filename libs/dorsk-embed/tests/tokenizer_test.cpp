/*
 * Compares the tokenizer with stored results of a reference implementation and checks the errors
 * for descriptions that it refuses. Each test parameter names both a description file and the
 * column of the expected encodings that belongs to it. The fixture loads both, and a shared helper
 * walks through texts and encodings in step, so row n of one must belong to row n of the other.
 */
#include "dorsk/embed/tokenizer.h"

#include "references.h"

namespace dorsk::embed {
namespace {

using testing::error_of;
using testing::must;

class RealTokenizer : public ::testing::TestWithParam<std::string> {
 protected:
  /// Every text of a table of the reference, cut to `max_length` tokens.
  void expect_reference_tokens(const Json& texts, const Json& encodings, std::size_t max_length) {
    // Without this, an empty table would pass with nothing compared.
    ASSERT_FALSE(texts.items().empty());
    std::size_t row = 0;
    for (const Json& text : texts.items()) {
      const Encoding encoding = must(tokenizer.encode(*text.as_string(), max_length));
      // Comparing whole JSON objects checks ids and type ids at once, and a failure prints the
      // text concerned.
      EXPECT_EQ(Json::object({{"ids", encoding.ids}, {"type_ids", encoding.type_ids}}),
                encodings[GetParam()][row++])
          << text.dump();
    }
  }

  const Json expected = reference_json("expected.json");
  const Tokenizer tokenizer = must(Tokenizer::from_json(reference_json(GetParam() + ".json")));
};

TEST_P(RealTokenizer, GivesTheTokensOfTheReferenceImplementation) {
  expect_reference_tokens(expected["texts"], expected["encodings"], 512);
  // The byte FF never occurs in UTF-8, and D0 opens a two-byte character that the end of the text
  // cuts off. Each has to count as one replacement character.
  EXPECT_EQ(must(tokenizer.encode("a\xFF z\xD0", 512)).ids,
            must(tokenizer.encode("a\uFFFD z\uFFFD", 512)).ids);
}

TEST_P(RealTokenizer, AgreesWithTheReferenceOnRandomMixtures) {
  const Json& mixed = expected["mixed"];
  // This table brings its own token limit, which must be the one its encodings were cut to.
  expect_reference_tokens(mixed["texts"], mixed["encodings"], mixed["max_length"].as_u64().value());
}

// The empty first argument leaves the instances without a name prefix.
INSTANTIATE_TEST_SUITE_P(, RealTokenizer,
                         ::testing::Values("word-piece", "word-piece-variant", "unigram",
                                           "unigram-variant", "byte-level", "byte-level-variant"));

TEST(Tokenizer, RefusesWhatItDoesNotKnow) {
  // Each row holds a key of the description, the JSON to put there and the full error. In the
  // model rows, unk_id 1 is out of range because a vocabulary of one token has only the id 0, and
  // the merge of "a" with "a" fails because there is no token "aa".
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"normalizer", R"({"type":"Sequence","normalizers":[{"type":"Nmt"}]})",
       "normalizer: unsupported type \"Nmt\""},
      {"normalizer", R"({"type":"NFC","eager":true})", "normalizer: eager: unknown option"},
      {"normalizer", R"({"type":"Precompiled","precompiled_charsmap":"/////w=="})",
       "the precompiled character map is damaged"},
      {"pre_tokenizer", R"({"type":"Metaspace","replacement":"_","prepend_scheme":"first"})",
       "pre_tokenizer: prepend_scheme: unsupported value \"first\""},
      {"pre_tokenizer", R"({"type":"Split","pattern":{"Regex":"(a"},"behavior":"Isolated"})",
       "regular expression: end pattern with unmatched parenthesis"},
      {"post_processor", R"({"type":"TemplateProcessing","single":[]})",
       "post_processor: the template has no place for the text"},
      {"added_tokens", R"([{"id":1,"content":"x","single_word":true}])",
       "added token: single_word: unsupported value true"},
      {"model", R"({"type":"Unigram","unk_id":0,"vocab":[["?",0]],"byte_fallback":true})",
       "model: byte_fallback: unsupported value true"},
      {"model", R"({"type":"Unigram","unk_id":1,"vocab":[["?",0]]})",
       "model: the unknown token is not in the vocabulary"},
      {"model", R"({"type":"BPE","vocab":{"a":0},"merges":["a a"]})",
       "model: merge \"a a\" is not in the vocabulary"},
      {"piece_filter", "{}", "tokenizer: piece_filter: unknown option"},
  };
  for (const auto& [key, step, error] : cases) {
    // This base has to load without an error of its own: unknown keys such as the one in the last
    // row are reported only after all steps have loaded. Setting "model" replaces the whole model,
    // not single fields of it.
    Json description = must(Json::parse(R"({"model":{"unk_id":0,"vocab":[["?",0]]}})"));
    description.set(key, must(Json::parse(step)));
    EXPECT_EQ(error_of(Tokenizer::from_json(description)), error);
  }
}

}  // namespace
}  // namespace dorsk::embed
