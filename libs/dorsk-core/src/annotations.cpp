#include "dorsk/core/annotations.h"

#include <algorithm>

#include "dorsk/base/text.h"
#include "dorsk/core/spoken_text.h"

namespace dorsk {
namespace {

bool is_music_sign(char32_t c) {
  return (c >= U'\u2669' && c <= U'\u266C') || c == U'\U0001F3B5' || c == U'\U0001F3B6';
}

bool is_letter(char32_t c) { return general_category(c)[0] == 'L'; }

/// Bytes [open, close] of a bracket and its closer. Brackets are ASCII, so no byte of them is
/// part of a longer character.
struct Bracket {
  std::size_t open;
  std::size_t close;
};

/// The innermost closed brackets, in order.
std::vector<Bracket> closed_brackets(std::string_view text) {
  std::vector<Bracket> brackets;
  std::optional<std::size_t> round;
  std::optional<std::size_t> square;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '(') round = at;
    if (c == '[') square = at;
    if (c != ')' && c != ']') continue;
    std::optional<std::size_t>& opener = c == ')' ? round : square;
    if (opener) brackets.push_back({*opener, at});
    opener.reset();
  }
  return brackets;
}

/// Whisper's notes name sounds in a few words. Numbers, symbols, a letter alone ("f(x)") and
/// an abbreviation in parentheses ("(WHO)") are spoken.
bool is_note(std::string_view text, Bracket bracket) {
  std::string_view inside = text.substr(bracket.open + 1, bracket.close - bracket.open - 1);
  std::size_t letters = 0;
  bool lower_case = false;
  bool several_words = false;
  for (inside = trim(inside); !inside.empty();) {
    const char32_t c = decode_char(inside).value;
    take_char(inside);
    if (is_letter(c)) {
      ++letters;
      lower_case |= general_category(c) != "Lu";
    } else if (is_white_space(c)) {
      several_words = true;
    } else if (c != U'_' && c != U'-' && c != U'\'') {
      return false;
    }
  }
  const bool abbreviation = text[bracket.open] == '(' && !lower_case && !several_words;
  return letters >= 2 && !abbreviation;
}

/// For each byte, whether it belongs to a note or a music sign.
std::vector<bool> note_bytes(std::string_view text) {
  std::vector<bool> note(text.size(), false);
  const std::vector<Bracket> brackets = closed_brackets(text);
  std::vector<bool> bracketed(text.size(), false);
  for (const Bracket bracket : brackets) {
    const auto first = static_cast<std::ptrdiff_t>(bracket.open);
    const auto last = static_cast<std::ptrdiff_t>(bracket.close) + 1;
    std::fill(bracketed.begin() + first, bracketed.begin() + last, true);
    if (is_note(text, bracket)) std::fill(note.begin() + first, note.begin() + last, true);
  }
  bool spoken_outside = false;
  for (std::size_t at = 0; at < text.size();) {
    const DecodedChar c = decode_char(text.substr(at));
    if (is_music_sign(c.value)) {
      std::fill_n(note.begin() + static_cast<std::ptrdiff_t>(at), c.size, true);
    } else if (!bracketed[at]) {
      spoken_outside |= is_alphanumeric(c.value);
    }
    at += c.size;
  }
  if (!spoken_outside) note.assign(text.size(), true);
  return note;
}

/// What lies between two spoken characters: white space, notes, or both.
struct Gap {
  bool blank_before_note = false;
  bool note = false;
  bool blank_after_note = false;

  void add(bool is_note) {
    if (is_note) {
      note = true;
      blank_after_note = false;
    } else {
      (note ? blank_after_note : blank_before_note) = true;
    }
  }

  /// Where the note stood apart from both neighbours, or no note was, the space stays; where
  /// it clung to one ("Thank you (laughs)."), the two sides are joined as spoken pieces are.
  bool is_space(std::string_view kept, std::string_view rest) const {
    if (!note) return blank_before_note;
    return (blank_before_note && blank_after_note) || spaced_apart(kept, rest);
  }
};

}  // namespace

std::string without_annotations(std::string_view text) {
  const std::vector<bool> note = note_bytes(text);
  std::string kept;
  Gap gap;
  for (std::size_t at = 0; at < text.size();) {
    const DecodedChar c = decode_char(text.substr(at));
    if (note[at] || is_white_space(c.value)) {
      gap.add(note[at]);
    } else {
      if (!kept.empty() && gap.is_space(kept, text.substr(at))) kept += ' ';
      gap = {};
      kept += text.substr(at, c.size);
    }
    at += c.size;
  }
  return kept;
}

std::vector<WordTiming> without_annotated_words(std::vector<WordTiming> words) {
  std::string text;
  for (const WordTiming& word : words) text += word.text;
  const std::vector<bool> note = note_bytes(text);
  std::size_t at = 0;
  std::erase_if(words, [&](WordTiming& word) {
    std::string kept;
    bool spoken = false;
    for (const std::size_t end = at + word.text.size(); at < end;) {
      const DecodedChar c = decode_char(std::string_view(text).substr(at, end - at));
      if (!note[at]) {
        spoken |= !is_white_space(c.value);
        kept += text.substr(at, c.size);
      }
      at += c.size;
    }
    word.text = std::move(kept);
    return !spoken;
  });
  return words;
}

}  // namespace dorsk
