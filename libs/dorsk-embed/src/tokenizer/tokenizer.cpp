/*
 * Builds a tokenizer from its JSON description and runs text through the loaded steps. Encoding
 * cuts the added tokens out of the text first, splits the stretches between them into words, lets
 * the model append the ids of each word to one shared list, and hands that list to the
 * post-processor.
 */
#include "dorsk/embed/tokenizer.h"

#include "dorsk/base/text.h"
#include "tokenizer/added_tokens.h"
#include "tokenizer/options.h"
#include "tokenizer/post_processor.h"
#include "tokenizer/pre_tokenizer.h"
#include "tokenizer/subword_model.h"

namespace dorsk::embed {

struct Tokenizer::Steps {
  Normalizer normalize;
  AddedTokens added_tokens;
  PreTokenizer split_into_words;
  std::unique_ptr<SubwordModel> model;
  PostProcessor post_processor;
};

Result<Tokenizer> Tokenizer::from_json(const Json& description) {
  Options file(description, "tokenizer");
  file.skip({"version", "truncation", "padding", "decoder"});
  auto steps = std::make_shared<Steps>();
  steps->normalize = TRY(load_normalizer(file["normalizer"]));
  // Needs the normalizer, so that one has to be loaded first.
  steps->added_tokens = TRY(AddedTokens::load(file["added_tokens"], steps->normalize));
  steps->split_into_words = TRY(load_pre_tokenizer(file["pre_tokenizer"]));
  steps->model = TRY(load_subword_model(file["model"]));
  steps->post_processor = TRY(PostProcessor::load(file["post_processor"]));
  TRY(file.finish());
  return Tokenizer(std::move(steps));
}

Result<Encoding> Tokenizer::encode(std::string_view text, std::size_t max_length) const {
  // Stops at zero instead of wrapping around: with a max_length of 2 and 3 added ids, the minimum
  // is 2 and the room 0.
  const std::size_t room = max_length - std::min(max_length, steps_->post_processor.added_count());
  TokenIds ids;
  for (const Stretch& stretch :
       TRY(steps_->added_tokens.extract(to_valid_utf8(text), steps_->normalize))) {
    if (stretch.token) {
      ids.push_back(*stretch.token);
      continue;
    }
    for (const std::string& word : TRY(steps_->split_into_words(stretch.text))) {
      if (ids.size() >= room) break;
      steps_->model->tokenize(word, ids);
    }
  }
  // One word may yield several ids, and added tokens are pushed without a look at the room, so the
  // list can overshoot until this cut.
  ids.resize(std::min(ids.size(), room));
  return steps_->post_processor.apply(ids);
}

}  // namespace dorsk::embed
