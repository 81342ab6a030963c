#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "dorsk/core/dedup.h"
#include "dorsk/core/transcript.h"

// What the words of a text take to say, and whether two decodings heard the same words. Only
// the first chooses where to listen again; the second says what listening again heard.

namespace dorsk::file_transcription {

/// The longest that a text, or its words, can take said slowly, with pauses and a breath.
Duration slowest_speech_of(std::string_view text);
Duration slowest_speech_of(std::span<const NormalizedText> words);

/// About as long as a text takes said once at an everyday pace, without pauses.
Duration usual_speech_of(std::string_view text);

/// As long as a text, or its words, take said briskly.
Duration briskest_speech_of(std::string_view text);
Duration briskest_speech_of(std::span<const NormalizedText> words);

/// The words of a text, normalized: split at white space, with each Han, kana or Hangul
/// character a word of its own.
std::vector<NormalizedText> words_of(std::string_view text);

/// Whether `whole` says the words of `part`: a word or two must be there as words, in their
/// order ("no" is not in "I don't know"); more may have been heard a little otherwise, within
/// an edit distance of 30 % of their letters. A text without words is said by any.
bool says_the_words_of(std::string_view whole, std::string_view part);

/// Whether the last words of `whole` say all the words of `part`, with no more than a few of its
/// own after them: "replied he" in "and my lady heard him, replied he, of a truth".
bool holds_among_its_last_words(std::string_view whole, std::string_view part);

/// Whether the first words of `whole` say all the words of `part`, with no more than a few of its
/// own before them: "but she said" in "But she said, whomsoever thou seest awake".
bool holds_among_its_first_words(std::string_view whole, std::string_view part);

/// Whether `heard` says any of the first few words of `text`, as they stand or spelt otherwise.
bool says_any_of_its_first_words(std::string_view text, std::string_view heard);

/// Whether `heard` says some of the words of `text`, and no others: two at least, or all of a
/// shorter text. A word alone may be the end of a saying beside what was heard, heard at its edge.
bool says_some_of_the_words_of(std::string_view heard, std::string_view text);

/// Whether `part` says other words than `whole`: not a word or two of it, nor with more words,
/// most of their letters anywhere in it. Less sure than `says_the_words_of` the other way, as the
/// same words heard far otherwise are.
bool says_other_words_than(std::string_view whole, std::string_view part);

/// Whether two texts are the same words heard a little otherwise: nearly the same letters, and
/// as many of them but for fewer than a word.
bool hear_the_same(std::string_view one, std::string_view other);

/// Whether two texts have about as many letters, within 30 % of the longer: the same speech
/// heard otherwise, though perhaps parted into other words.
bool about_as_long(std::string_view one, std::string_view other);
/// The words that `whole` says before its last ones, where those are the words of `ending`
/// heard a little otherwise, two at least and not all of them; none where it ends otherwise.
std::optional<std::vector<NormalizedText>> words_before_ending(std::string_view whole,
                                                               std::string_view ending);

/// The words that `whole` says after its first ones, where those are the words of `beginning`
/// heard a little otherwise, two at least or one long word as it stands, and not all of them; none
/// where it begins otherwise.
std::optional<std::vector<NormalizedText>> words_after_beginning(std::string_view whole,
                                                                 std::string_view beginning);

/// Whether `whole` begins with the first six words of `part`, none of its own before them: most of
/// them as they stand and the rest heard otherwise, with a letter or two alike ("rejoin the
/// unit" for "regined the eunuch"), or left out. "Yes. Then said he." does not begin with the
/// words of "Then said he.": its first word is its own.
bool begins_with_the_words_of(std::string_view whole, std::string_view part);

/// Whether `heard` leaves out the first word of `text`: taken word by word, it is heard best with
/// that word left out, not heard otherwise. "I knew you could not" leaves out the first of
/// "contents. I knew you could not"; "I do, I hear seek" hears "What do I hear seek" otherwise.
bool leaves_out_the_first_word_of(std::string_view heard, std::string_view text);

/// How many of the last words of `whole` `ending` says, taken word by word: those that it hears
/// best, the fewest of them where more are heard as well. "For do I hear a seek" says the last
/// five of "and my lady heard him, For do I hear seek", not six with "him" heard as "a".
std::size_t last_words_heard_as(std::string_view whole, std::string_view ending);

/// How many of the first words of `whole` `beginning` says, taken word by word, as
/// `last_words_heard_as` takes the last.
std::size_t first_words_heard_as(std::string_view whole, std::string_view beginning);

/// Whether two texts begin, or end, with the same two words, heard a little otherwise. Whisper may
/// split a word or join two ("to watch this speaker" for "towards the speaker"), so that more
/// would not be alike.
bool begin_alike(std::string_view one, std::string_view other);
bool end_alike(std::string_view one, std::string_view other);

/// Whether `later` begins with the last words of `earlier`, enough of them not to be chance; more
/// than a word or two may have been heard a little otherwise.
bool begins_where_it_ended(std::string_view earlier, std::string_view later);

}  // namespace dorsk::file_transcription
