/*
 * Finds a tokenizer's added tokens in a text and cuts it into stretches, each either such a token
 * with its id or the plain text between them. Raw tokens are looked for first, in the text as
 * given; what is left is normalized, and the normalized tokens are looked for in that. `load`
 * prepares both lists, and the search relies on their order.
 */
#include "tokenizer/added_tokens.h"

#include <algorithm>

#include "dorsk/base/text.h"
#include "tokenizer/options.h"

namespace dorsk::embed {
namespace {

std::vector<Stretch> split_at_tokens(std::string_view text, std::span<const AddedToken> tokens) {
  std::vector<Stretch> stretches;
  const auto add_text = [&](std::string_view plain) {
    if (!plain.empty()) stretches.push_back({std::string(plain)});
  };
  // Moves on byte by byte until a token starts at `at`, then cuts there and begins again behind
  // it: `a<s>b` gives `a`, `<s>` and `b`. The first match in the list wins.
  for (std::size_t at = 0; at < text.size();) {
    const std::string_view rest = text.substr(at);
    const auto token = std::ranges::find_if(
        tokens, [&](const AddedToken& token) { return rest.starts_with(token.content); });
    if (token == tokens.end()) {
      ++at;
      continue;
    }
    // White space that the token claims is trimmed off its neighbours and belongs to no stretch.
    add_text(token->takes_space_before ? trim_end(text.substr(0, at)) : text.substr(0, at));
    stretches.push_back({token->content, token->id});
    text = rest.substr(token->content.size());
    if (token->takes_space_after) text = trim_start(text);
    at = 0;
  }
  add_text(text);
  return stretches;
}

}  // namespace

Result<AddedTokens> AddedTokens::load(const Json& list, const Normalizer& normalize) {
  AddedTokens added;
  for (const Json& description : list.items()) {
    Options options(description, "added token");
    AddedToken token{options.get<std::uint32_t>("id"), options.get<std::string>("content"),
                     options.get("lstrip", false), options.get("rstrip", false)};
    // Where the file does not say, special tokens are matched raw and others after normalizing.
    const bool normalized = options.get("normalized", !options.get("special", false));
    options.expect("single_word", false);
    TRY(options.finish());
    if (normalized) token.content = TRY(normalize(token.content));
    // An empty token would match everywhere without moving the search forward, so it is left out.
    // Normalizing can make one empty.
    if (!token.content.empty()) (normalized ? added.normalized_ : added.raw_).push_back(token);
  }
  // Longest first, so that a token is not hidden by a shorter one that it starts with. Tokens of
  // equal length keep the file's order.
  for (auto* tokens : {&added.raw_, &added.normalized_}) {
    std::ranges::stable_sort(*tokens, std::greater{},
                             [](const AddedToken& token) { return token.content.size(); });
  }
  return added;
}

Result<std::vector<Stretch>> AddedTokens::extract(std::string_view text,
                                                  const Normalizer& normalize) const {
  std::vector<Stretch> stretches;
  for (Stretch& raw : split_at_tokens(text, raw_)) {
    if (raw.token) {
      stretches.push_back(std::move(raw));
    } else {
      // Each stretch is normalized by itself, so a normalized token is never found across a raw
      // one.
      std::vector<Stretch> inner = split_at_tokens(TRY(normalize(raw.text)), normalized_);
      std::ranges::move(inner, std::back_inserter(stretches));
    }
  }
  return stretches;
}

}  // namespace dorsk::embed
