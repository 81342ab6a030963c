#pragma once

#include <string>
#include <string_view>

namespace dorsk {

/// Appends the next piece of speech to `text`, as a reader expects the two to be written: with
/// one space between them, except before closing punctuation (".", ",", "%", ")", "»", a closing
/// quote, the "'s" of a possessive), after an opening bracket or quote, before a character of a
/// script written without spaces (Han, kana, Thai) and after such a script's punctuation. White
/// space that the text ends with or the piece begins with stands for the space, so there are
/// never two. A quote mark that opens in one language and closes in another (“, ”, «, », ‘, ’)
/// closes a quotation open in the text's last sentence that it may close ("„Ja.“ sagte er",
/// "»Ja« sagde han"), and otherwise opens one, unless it is a mark that English closes with, or
/// one of the text that clings to the word before it: that one, like a straight quote, closes as
/// the characters beside it tell, which ends a quotation of several sentences ("»Ja. Jeg
/// kommer«, sagde han"). An ellipsis after punctuation opens a piece of its own. An empty piece
/// changes nothing; into an empty text the piece goes as it is.
void append_spoken_text(std::string& text, std::string_view piece);

/// Whether `append_spoken_text` puts a space between the two; never where either side already
/// has white space at the seam, or is empty.
bool spaced_apart(std::string_view text, std::string_view piece);

}  // namespace dorsk
