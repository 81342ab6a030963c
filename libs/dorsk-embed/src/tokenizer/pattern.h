#pragma once

#include <memory>

#include "dorsk/base/json.h"

struct re_pattern_buffer;

namespace dorsk::embed {

/// A regular expression in Oniguruma's syntax, or a literal text. Safe to use from any thread.
class Pattern {
 public:
  struct Piece {
    std::string_view text;
    bool matches;
  };

  static Result<Pattern> from_regex(std::string_view regex) { return compile(regex, false); }
  /// `{"Regex": …}` or `{"String": …}`.
  static Result<Pattern> load(const Json& json);

  /// Cuts valid UTF-8 into the matches and what lies between them. No piece is empty.
  Result<std::vector<Piece>> partition(std::string_view text) const;

 private:
  static Result<Pattern> compile(std::string_view source, bool literal);

  std::shared_ptr<re_pattern_buffer> regex_;
};

}  // namespace dorsk::embed
