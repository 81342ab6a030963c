#pragma once

#include "dorsk/embed/tokenizer.h"

namespace dorsk::embed {

class Options;

/// Puts a model's special tokens around those of a text.
class PostProcessor {
 public:
  /// Null describes the post-processor that adds nothing.
  static Result<PostProcessor> load(const Json& json);

  std::size_t added_count() const { return before_.ids.size() + after_.ids.size(); }
  Encoding apply(const TokenIds& text) const;

 private:
  Result<> add_step(const Json& json);
  Result<> add_template(Options& options);

  Encoding before_;
  std::optional<std::int64_t> text_type_;  ///< None until a template has placed the text.
  Encoding after_;
};

}  // namespace dorsk::embed
