/*
 * Chooses the subword model that a description asks for, and holds the vocabulary that maps a
 * token's text to its id. The type is settled first, from the option or from telltale keys, and
 * the matching loader then reads the remaining options.
 */
#include "tokenizer/subword_model.h"

namespace dorsk::embed {

SubwordModelResult load_subword_model(const Json& json) {
  return Options::load(json, "model", [&](Options& options) -> SubwordModelResult {
    std::string type = options.type();
    // Older files leave the type to be told from the options.
    if (type.empty() && json.find("merges")) type = "BPE";
    // The first telltale key found decides, as the type is then no longer empty. Looking in `json`
    // does not mark the key as read, so the loader must still ask for it.
    if (type.empty() && json.find("unk_id")) type = "Unigram";
    if (type.empty() && json.find("max_input_chars_per_word")) type = "WordPiece";

    if (type == "Unigram") return load_unigram(options);
    if (type == "WordPiece") return load_word_piece(options);
    if (type == "BPE") return load_byte_pair_encoding(options);
    return options.unsupported_type();
  });
}

Result<Vocabulary> Vocabulary::load(const Json& json) {
  if (json.members().empty()) return fail("model: no vocabulary");
  Vocabulary vocabulary;
  for (const auto& [token, value] : json.members()) {
    const auto id = from_json<std::uint32_t>(value);
    if (!id) return fail("model: vocab: {}", id.error());
    vocabulary.add(token, *id);
  }
  return vocabulary;
}

void Vocabulary::add(std::string_view token, std::uint32_t id) {
  // A token added twice keeps the later id.
  ids_.insert_or_assign(std::string(token), id);
  longest_ = std::max(longest_, token.size());
}

std::optional<std::uint32_t> Vocabulary::find(std::string_view token) const {
  // The transparent hash allows a lookup by view, without building a string for each call.
  const auto found = ids_.find(token);
  return found == ids_.end() ? std::nullopt : std::optional(found->second);
}

}  // namespace dorsk::embed
