/*
 * Cuts a segment's text and its timed words at the same word, so that a part keeps both. One rule,
 * `word_starts`, finds the words on either side, and word k of the text is taken for word k of the
 * times once the counts agree. `words_match` makes that check; `timed_words_between` and
 * `words_between` rely on it without asking, while `parted_before_its_last` asks first. The views
 * handed out point into the caller's text or segment and last only as long as it does.
 */
#include "file_transcription/segment_parts.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "file_transcription/spoken_words.h"

namespace dorsk::file_transcription {

namespace {

/// Where each word begins among `pieces`, a text split at white space. Whisper may write a mark
/// apart, such as a closing quote: a piece without a word goes with the word before it, or with
/// the first.
std::vector<std::size_t> word_starts(std::span<const std::string_view> pieces) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // The first word begins at piece 0 whatever stands before it, so leading marks are not lost.
    // Marks alone give no starts.
    if (!words_of(pieces[i]).empty()) starts.push_back(starts.empty() ? 0 : i);
  }
  return starts;
}

/// Where each word of `segment`, as `spaced_words` gives them, begins among its timed words.
std::vector<std::size_t> timed_word_starts(const TranscriptSegment& segment) {
  std::vector<std::string_view> pieces;
  pieces.reserve(segment.words.size());
  for (const WordTiming& word : segment.words) pieces.emplace_back(word.text);
  return word_starts(pieces);
}

}  // namespace

std::string text_of(std::span<const TranscriptSegment> segments) {
  std::string text;
  for (const TranscriptSegment& segment : segments) text += " " + segment.text;
  return text;
}

void append(Transcript& to, Transcript more) { std::ranges::move(more, std::back_inserter(to)); }

bool ends_a_sentence(std::string_view word) {
  static constexpr std::array<std::string_view, 7> kClosing{"\"", "'", ")", "”", "’", "»", " "};
  // Marks may be nested, so passes go on until one strips nothing: `yes.")` loses `)`, then `"`,
  // and ends in a full stop.
  for (bool closed = true; closed;) {
    closed = false;
    for (const std::string_view mark : kClosing) {
      if (!word.ends_with(mark)) continue;
      word.remove_suffix(mark.size());
      closed = true;
    }
  }
  return word.ends_with('.') || word.ends_with('?') || word.ends_with('!');
}

TranscriptSegment fitted(TranscriptSegment segment, Duration from, Duration until) {
  until = std::max(until, from);
  if (segment.start >= from && segment.end <= until) return segment;
  const Duration length = segment.end - segment.start;
  // From 8-12 s into room from 10 to 13 s: moved to 10-14 s, then cut to end at 13 s. Words beyond
  // that shrink to no length at 13 s.
  shift_segment(segment, from - segment.start);
  if (length > until - from) {
    segment.end = until;
    for (WordTiming& word : segment.words) {
      word.start = std::min(word.start, until);
      word.end = std::min(word.end, until);
    }
  }
  return segment;
}

std::vector<std::string_view> spaced_words(std::string_view text) {
  std::vector<std::string_view> pieces;
  for (std::size_t at = 0, word = text.find_first_not_of(' '); word != std::string_view::npos;
       word = text.find_first_not_of(' ', at)) {
    const std::size_t end = std::min(text.find(' ', word), text.size());
    // Begins where the last piece ended, not at the word, so the pieces lie end to end in `text`.
    pieces.push_back(text.substr(at, end - at));
    at = end;
  }
  const std::vector<std::size_t> starts = word_starts(pieces);
  std::vector<std::string_view> words;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    // Without a gap between pieces, one view can span several: "- Yes , sir" gives "- Yes ," and "
    // sir".
    const char* from = pieces[starts[k]].data();
    const char* to = k + 1 < starts.size() ? pieces[starts[k + 1]].data()
                                           : pieces.back().data() + pieces.back().size();
    words.emplace_back(from, static_cast<std::size_t>(to - from));
  }
  return words;
}

bool words_match(const TranscriptSegment& segment) {
  const std::size_t words = spaced_words(segment.text).size();
  // Only counts are compared, not spelling. A segment without timed words passes.
  return words == words_of(segment.text).size() &&
         (segment.words.empty() || timed_word_starts(segment).size() == words);
}

std::span<const WordTiming> timed_words_between(const TranscriptSegment& segment, std::size_t first,
                                                std::size_t last) {
  const std::vector<std::size_t> starts = timed_word_starts(segment);
  const auto start_of = [&](std::size_t word) {
    // An index past the last word means the end, so `last` may be the word count.
    return word < starts.size() ? starts[word] : segment.words.size();
  };
  return std::span(segment.words).subspan(start_of(first), start_of(last) - start_of(first));
}

TranscriptSegment words_between(const TranscriptSegment& segment, std::size_t first,
                                std::size_t last, Stretch times) {
  TranscriptSegment piece = segment;
  piece.text.clear();
  const std::vector<std::string_view> spaced = spaced_words(segment.text);
  for (std::size_t i = first; i < last; ++i) piece.text += spaced[i];
  const std::span<const WordTiming> timed = timed_words_between(segment, first, last);
  piece.words.assign(timed.begin(), timed.end());
  piece.start = times.from;
  piece.end = std::max(times.from, times.to);
  for (WordTiming& word : piece.words) {
    word.start = std::clamp(word.start, piece.start, piece.end);
    // Uses the start just clamped, so no word ends before it begins.
    word.end = std::clamp(word.end, word.start, piece.end);
  }
  return piece;
}

Transcript parted_before_its_last(const TranscriptSegment& segment, std::size_t count,
                                  Stretch pause) {
  const std::size_t words = spaced_words(segment.text).size();
  if (count == 0 || count >= words || !words_match(segment)) return {segment};
  // For a segment of 10-20 s and a middle of 15 s in a pause of 14-16 s, the parts are 10-14 s and
  // 15-20 s.
  const Duration cut = std::clamp(middle_of(pause), segment.start, segment.end);
  return {words_between(segment, 0, words - count, {segment.start, std::min(pause.from, cut)}),
          words_between(segment, words - count, words, {cut, segment.end})};
}

}  // namespace dorsk::file_transcription
