/*
 * Compiles a regular expression or a literal text with Oniguruma and cuts texts at its matches.
 * Copies of a pattern share one compiled expression, which is freed with the last of them. The
 * results of a search go into a region made anew for each call, so concurrent calls do not
 * overwrite each other's matches.
 */
#include "tokenizer/pattern.h"

#include <oniguruma.h>

#include <array>
#include <mutex>

#include "dorsk/base/scope.h"
#include "dorsk/base/text.h"

namespace dorsk::embed {
namespace {

const OnigUChar* bytes_of(std::string_view text) {
  return reinterpret_cast<const OnigUChar*>(text.data());
}

Failure<std::string> regex_failure(int code, OnigErrorInfo* details = nullptr) {
  std::array<OnigUChar, ONIG_MAX_ERROR_MESSAGE_LEN> text{};
  const int length = onig_error_code_to_str(text.data(), code, details);
  return fail("regular expression: {}", std::string(text.begin(), text.begin() + length));
}

// The 1 frees the region itself as well as the arrays inside it.
void free_region(OnigRegion* region) { onig_region_free(region, 1); }

}  // namespace

Result<Pattern> Pattern::load(const Json& json) {
  if (const auto regex = json["Regex"].as_string()) return compile(*regex, false);
  if (const auto literal = json["String"].as_string()) return compile(*literal, true);
  return fail("unsupported pattern {}", json.dump());
}

Result<Pattern> Pattern::compile(std::string_view source, bool literal) {
  static std::once_flag initialized;
  // The library is set up before the first pattern is compiled, and once even if several threads
  // load patterns together.
  std::call_once(initialized, [] {
    OnigEncoding encoding = ONIG_ENCODING_UTF8;
    onig_initialize(&encoding, 1);
  });

  OnigRegex regex = nullptr;
  OnigErrorInfo details{};
  // With the ASIS syntax no character is special, so the literal "a.b" matches just those three
  // characters.
  const int code =
      onig_new(&regex, bytes_of(source), bytes_of(source) + source.size(), ONIG_OPTION_NONE,
               ONIG_ENCODING_UTF8, literal ? ONIG_SYNTAX_ASIS : ONIG_SYNTAX_DEFAULT, &details);
  if (code != ONIG_NORMAL) return regex_failure(code, &details);
  Pattern pattern;
  pattern.regex_.reset(regex, onig_free);
  return pattern;
}

// The pieces are views into `text`, in order, and together make up the whole of it. Cutting "a b"
// at " " gives "a", then " " as a match, then "b".
Result<std::vector<Pattern::Piece>> Pattern::partition(std::string_view text) const {
  const OnigUChar* const begin = bytes_of(text);
  const OnigUChar* const end = begin + text.size();
  const CHandle<OnigRegion, free_region> region(onig_region_new());

  std::vector<Piece> pieces;
  std::size_t done = 0;
  const auto cut = [&](std::size_t until, bool matches) {
    if (until > done) pieces.push_back({text.substr(done, until - done), matches});
    done = until;
  };
  // `from` is where the next search starts, `done` where the last piece ended. After an empty
  // match at `from` the search moves on by a whole character, not a byte, while `done` stays, so
  // the character passed over still lands in a later piece.
  for (std::size_t from = 0; from < text.size();) {
    // The text is passed from its beginning, with the start of the search given apart, so that
    // look-behind and anchors see what comes before `from`.
    const int found =
        onig_search(regex_.get(), begin, end, begin + from, end, region.get(), ONIG_OPTION_NONE);
    if (found == ONIG_MISMATCH) break;
    if (found < 0) return regex_failure(found);
    cut(region->beg[0], false);
    cut(region->end[0], true);
    // An empty match would be found again.
    from = done > from ? done : from + decode_char(text.substr(from)).size;
  }
  cut(text.size(), false);
  return pieces;
}

}  // namespace dorsk::embed
