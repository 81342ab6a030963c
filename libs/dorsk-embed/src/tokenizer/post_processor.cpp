/*
 * Collects the special tokens that a template puts around a text, and joins them to the text's
 * ids. Loading walks through nested sequences of steps, which all add to the same object. Tokens
 * go in front until the place of the text is met, and behind it from then on; a second place is
 * refused. Applying only reads what loading gathered.
 */
#include "tokenizer/post_processor.h"

#include "tokenizer/options.h"

namespace dorsk::embed {
namespace {

void append(Encoding& encoding, const TokenIds& ids, std::int64_t type) {
  encoding.ids.insert(encoding.ids.end(), ids.begin(), ids.end());
  // Only the new entries get `type`: after three ids of type 0, adding two of type 1 gives 0 0 0 1
  // 1. This needs both lists to have been equally long before.
  encoding.type_ids.resize(encoding.ids.size(), type);
}

}  // namespace

Result<PostProcessor> PostProcessor::load(const Json& json) {
  PostProcessor processor;
  if (!json.is_null()) TRY(processor.add_step(json));
  return processor;
}

Result<> PostProcessor::add_step(const Json& json) {
  return Options::load(json, "post_processor", [&](Options& options) -> Result<> {
    const std::string type = options.type();
    if (type == "TemplateProcessing") return add_template(options);
    if (type == "ByteLevel") {  // It only adjusts offsets into the text.
      options.skip({"add_prefix_space", "trim_offsets", "use_regex"});
      return {};
    }
    if (type != "Sequence") return options.unsupported_type();
    for (const Json& step : options.get<Json::Array>("processors")) TRY(add_step(step));
    return {};
  });
}

Result<> PostProcessor::add_template(Options& options) {
  // The template for two texts is left unread, as only single texts are encoded here.
  options.skip({"pair"});
  const Json& special_tokens = options["special_tokens"];
  for (const Json& item : options["single"].items()) {
    const Json& special = item["SpecialToken"];
    if (const auto name = special["id"].as_string()) {
      // One special token may stand for several ids, which then share its type.
      const auto ids = from_json<TokenIds>(special_tokens[*name]["ids"]);
      if (!ids) return fail("post_processor: special token \"{}\" has no ids", *name);
      // For the items [CLS], A, [SEP] the text's type is unset at the first and set at the last,
      // so they go to `before_` and `after_`.
      append(text_type_ ? after_ : before_, *ids, special["type_id"].as_i64().value_or(0));
    } else if (item["Sequence"]["id"] == "A" && !text_type_) {
      text_type_ = item["Sequence"]["type_id"].as_i64().value_or(0);
    } else {
      return fail("post_processor: unsupported template item {}", item.dump());
    }
  }
  if (!text_type_) return fail("post_processor: the template has no place for the text");
  return {};
}

// Without a template nothing is added and the text gets type 0.
Encoding PostProcessor::apply(const TokenIds& text) const {
  Encoding encoding = before_;
  append(encoding, text, text_type_.value_or(0));
  encoding.ids.insert(encoding.ids.end(), after_.ids.begin(), after_.ids.end());
  // The types are copied one by one, not filled in by append(), because the tokens behind the text
  // may differ in type.
  encoding.type_ids.insert(encoding.type_ids.end(), after_.type_ids.begin(), after_.type_ids.end());
  return encoding;
}

}  // namespace dorsk::embed
