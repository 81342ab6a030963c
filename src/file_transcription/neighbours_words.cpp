#include "file_transcription/neighbours_words.h"

#include <algorithm>
#include <ranges>

#include "dorsk/base/text.h"
#include "dorsk/core/dedup.h"

namespace dorsk::file_transcription {
namespace {

/// Fewer letters than a sentence.
constexpr std::size_t kShortestNear = 15;

/// Whether `neighbour` has the words of `text`, which Whisper may have heard a little otherwise
/// the second time: "in that neighbourhood" for "in the neighbourhood". A short text must be there
/// as it stands, for a few letters are nearly found in any sentence.
bool heard_in(std::u32string_view text, std::u32string_view neighbour) {
  if (text.size() < kShortestNear) return neighbour.find(text) != std::u32string_view::npos;
  return text_containment(text, neighbour) >= kHeardNear;
}

/// The words of a text that have letters or digits, normalized, and where each begins in it.
struct SpokenWords {
  std::vector<NormalizedText> words;
  std::vector<std::size_t> offsets;
};

SpokenWords spoken_words(std::string_view text) {
  SpokenWords spoken;
  for (const std::string_view word : split_white_space(text)) {
    NormalizedText normalized = normalize_text(word);
    if (normalized.empty()) continue;
    spoken.words.push_back(std::move(normalized));
    spoken.offsets.push_back(static_cast<std::size_t>(word.data() - text.data()));
  }
  return spoken;
}

std::size_t letters_in(std::span<const NormalizedText> words) {
  std::size_t letters = 0;
  for (const NormalizedText& word : words) letters += word.size();
  return letters;
}

/// The most words that `later` begins with and `earlier` ends with, if they hold too many letters
/// to be chance.
std::size_t overlap(std::span<const NormalizedText> earlier,
                    std::span<const NormalizedText> later) {
  constexpr std::size_t kFewestLetters = 8;
  for (std::size_t count = std::min(earlier.size(), later.size()); count > 0; --count) {
    if (std::ranges::equal(earlier.last(count), later.first(count))) {
      return letters_in(later.first(count)) >= kFewestLetters ? count : 0;
    }
  }
  return 0;
}

NormalizedText joined(std::span<const NormalizedText> words) {
  NormalizedText text;
  for (const NormalizedText& word : words) text += word;
  return text;
}

/// How many of the first words of `again`, or of its last ones, though never all of them, say the
/// whole of `theirs` heard a little otherwise ("to" for "unto"): the count that comes nearest.
/// None where none comes near, or where `theirs` holds fewer letters than a sentence.
std::size_t retold(std::span<const NormalizedText> theirs, std::span<const NormalizedText> again,
                   bool at_start) {
  constexpr std::size_t kWordsOtherwise = 2;
  const NormalizedText said = joined(theirs);
  if (said.size() < kShortestNear || again.size() < 2) return 0;
  std::size_t nearest = 0;
  float nearness = 0;
  const std::size_t fewest = theirs.size() > kWordsOtherwise ? theirs.size() - kWordsOtherwise : 1;
  const std::size_t most = std::min(theirs.size() + kWordsOtherwise, again.size() - 1);
  for (std::size_t count = fewest; count <= most; ++count) {
    const float similarity =
        text_similarity(joined(at_start ? again.first(count) : again.last(count)), said);
    if (similarity >= kHeardNear && similarity > nearness) {
      nearest = count;
      nearness = similarity;
    }
  }
  return nearest;
}

/// Past the first timed words that hold `letters` letters.
template <std::ranges::range Words>
auto past_timed_words(Words&& words, std::size_t letters) {
  auto word = std::ranges::begin(words);
  for (std::size_t seen = 0; word != std::ranges::end(words) && seen < letters; ++word) {
    seen += normalize_text(word->text).size();
  }
  return word;
}

/// Whether what was heard again lies where the neighbour of that index was heard: where their
/// times meet, or anywhere unless `said_apart` says that each holds a saying of its own.
bool may_be_where(const TranscriptSegment& again, const Transcript& segments, std::size_t neighbour,
                  const SaidApart& said_apart) {
  const TranscriptSegment& theirs = segments[neighbour];
  return (again.start < theirs.end && theirs.start < again.end) || !said_apart(again, neighbour);
}

/// Whether `again`, all of whose words the neighbour has at its edge, echoes them: a part of the
/// neighbour always does, the whole of it where it may be the neighbour's own speech.
bool echoes_neighbour(const TranscriptSegment& again, std::size_t count, const Transcript& segments,
                      std::size_t neighbour, std::size_t neighbour_words,
                      const SaidApart& said_apart) {
  return count < neighbour_words || may_be_where(again, segments, neighbour, said_apart);
}

/// What a segment beside a stretch says and whether it holds a saying of its own.
struct Neighbour {
  std::size_t index = 0;
  const SaidApart& said_apart;
  const HoldsASaying& holds_a_saying;
};

// Whisper may end a segment early, or begin one late: what is decoded again beside it then begins
// with its last words, or ends with its first ones. Where the segment holds no saying of its own,
// its times lie beside its speech, which the stretch heard again, perhaps a little otherwise.
// These leave those words out of `again`, and give whether any of its words remain.

bool drop_words_of_before(TranscriptSegment& again, const Transcript& segments,
                          const Neighbour& neighbour) {
  const auto& [index, said_apart, holds_a_saying] = neighbour;
  const TranscriptSegment& before = segments[index];
  const SpokenWords spoken = spoken_words(again.text);
  const std::vector<NormalizedText> theirs = spoken_words(before.text).words;
  std::size_t count = overlap(theirs, spoken.words);
  if (count == 0 && !holds_a_saying(index)) count = retold(theirs, spoken.words, true);
  if (count == 0) return true;
  if (count == spoken.words.size())
    return !echoes_neighbour(again, count, segments, index, theirs.size(), said_apart);
  again.text = " " + again.text.substr(spoken.offsets[count]);
  const auto kept = past_timed_words(again.words, letters_in(std::span(spoken.words).first(count)));
  if (kept != again.words.begin()) again.start = std::max(again.start, std::prev(kept)->end);
  again.words.erase(again.words.begin(), kept);
  return true;
}

bool drop_words_of_after(TranscriptSegment& again, const Transcript& segments,
                         const Neighbour& neighbour) {
  const auto& [index, said_apart, holds_a_saying] = neighbour;
  const TranscriptSegment& after = segments[index];
  const SpokenWords spoken = spoken_words(again.text);
  const std::vector<NormalizedText> theirs = spoken_words(after.text).words;
  std::size_t count = overlap(spoken.words, theirs);
  if (count == 0 && !holds_a_saying(index)) count = retold(theirs, spoken.words, false);
  if (count == 0) return true;
  if (count == spoken.words.size())
    return !echoes_neighbour(again, count, segments, index, theirs.size(), said_apart);
  again.text.resize(
      trim_end(std::string_view(again.text).substr(0, spoken.offsets[spoken.words.size() - count]))
          .size());
  auto backwards = std::views::reverse(again.words);
  const auto dropped = past_timed_words(backwards, letters_in(std::span(spoken.words).last(count)));
  if (dropped != backwards.begin()) again.end = std::min(again.end, std::prev(dropped)->start);
  again.words.erase(dropped.base(), again.words.end());
  return true;
}

/// Whether `neighbour`, which is not a segment that `stretch` replaces, said `text` already.
bool said_by_neighbour(const NormalizedText& text, const Transcript& segments,
                       const Redecoding& stretch, std::size_t neighbour) {
  return (neighbour < stretch.first || neighbour >= stretch.last) &&
         heard_in(text, normalize_text(segments[neighbour].text));
}

/// `again` without the words at its edges that the segments beside the stretch ended or began
/// with.
void drop_edge_words(Transcript& again, const Transcript& segments, const Redecoding& stretch,
                     const SaidApart& said_apart, const HoldsASaying& holds_a_saying) {
  if (!again.empty() && stretch.first > 0 &&
      !drop_words_of_before(again.front(), segments,
                            {stretch.first - 1, said_apart, holds_a_saying}))
    again.erase(again.begin());
  if (!again.empty() && stretch.last < segments.size() &&
      !drop_words_of_after(again.back(), segments, {stretch.last, said_apart, holds_a_saying}))
    again.pop_back();
}

/// The longest stretch of `heard` between `from` and `until` that no segment of `again` covers:
/// there a decoding that jumped over a sentence lost its speech.
std::optional<HeardSpeech> unsaid_speech(const Transcript& again, Duration from, Duration until,
                                         std::span<const HeardSpeech> heard) {
  std::optional<HeardSpeech> longest;
  for (const HeardSpeech& speech : heard) {
    HeardSpeech left{std::max(speech.begin, from), std::min(speech.end, until)};
    for (const TranscriptSegment& segment : again) {
      if (segment.end <= left.begin || segment.start >= left.end) continue;
      // A segment ahead of what is left of the speech ends it, one within it ends its start.
      if (segment.start > left.begin) {
        left.end = segment.start;
      } else {
        left.begin = segment.end;
      }
    }
    if (left.end > left.begin &&
        (!longest || left.end - left.begin > longest->end - longest->begin))
      longest = left;
  }
  return longest;
}

/// `sentence` where its speech is, if the detector heard any that no segment says, and else
/// within the times between the segments it goes between.
TranscriptSegment placed(TranscriptSegment sentence, std::optional<HeardSpeech> speech,
                         Duration from, Duration until) {
  if (speech) {
    from = speech->begin;
    until = speech->end;
  } else if (sentence.start >= from && sentence.end <= until) {
    return sentence;
  }
  const Duration length = sentence.end - sentence.start;
  shift_segment(sentence, from - sentence.start);
  if (length > until - from) {
    // Its words keep their order, squeezed into the room there is.
    sentence.end = std::max(until, from);
    for (WordTiming& word : sentence.words) {
      word.start = std::min(word.start, sentence.end);
      word.end = std::min(word.end, sentence.end);
    }
  }
  return sentence;
}

}  // namespace

SegmentRun neighbours_of(const Transcript& segments, const Redecoding& stretch) {
  constexpr std::size_t kNeighbours = 2;
  return {stretch.first - std::min(stretch.first, kNeighbours),
          std::min(stretch.last + kNeighbours, segments.size())};
}

void drop_neighbours_words(Transcript& again, const Transcript& segments, const Redecoding& stretch,
                           const SaidApart& said_apart, const HoldsASaying& holds_a_saying) {
  drop_edge_words(again, segments, stretch, said_apart, holds_a_saying);
  const SegmentRun around = neighbours_of(segments, stretch);
  std::erase_if(again, [&](const TranscriptSegment& segment) {
    const NormalizedText text = normalize_text(segment.text);
    return std::ranges::any_of(std::views::iota(around.first, around.last), [&](std::size_t i) {
      return may_be_where(segment, segments, i, said_apart) &&
             said_by_neighbour(text, segments, stretch, i);
    });
  });
}

void drop_echoes(Transcript& again, std::span<const HeardSpeech> heard) {
  Transcript kept;
  for (TranscriptSegment& segment : again) {
    const bool echo = !kept.empty() &&
                      heard_in(normalize_text(segment.text), normalize_text(kept.back().text)) &&
                      !said_again_after(segment, kept.back(), heard);
    if (!echo) kept.push_back(std::move(segment));
  }
  again = std::move(kept);
}

SegmentRun said_again_beside(const Transcript& again, const Transcript& segments,
                             const Redecoding& stretch) {
  Transcript heard = again;
  drop_edge_words(heard, segments, stretch, kApartIsSaidTwice, kEachHoldsItsSaying);
  const SegmentRun neighbours = neighbours_of(segments, stretch);
  SegmentRun said{stretch.first, stretch.last};
  for (const TranscriptSegment& segment : heard) {
    const NormalizedText text = normalize_text(segment.text);
    // A few words said again are as likely a neighbour's fading end heard twice.
    if (text.size() < kShortestNear) continue;
    for (std::size_t i = neighbours.first; i < neighbours.last; ++i) {
      if (!said_by_neighbour(text, segments, stretch, i)) continue;
      said.first = std::min(said.first, i);
      said.last = std::max(said.last, i + 1);
    }
  }
  return said;
}

void keep_unsaid_sentences(Transcript& again, const Transcript& segments, const Redecoding& stretch,
                           std::span<const HeardSpeech> heard) {
  const std::span replaced(segments.begin() + stretch.first, segments.begin() + stretch.last);
  if (!looping_runs(Transcript(replaced.begin(), replaced.end())).empty()) return;
  const auto says = [](const TranscriptSegment& segment, const TranscriptSegment& sentence) {
    return heard_in(normalize_text(sentence.text), normalize_text(segment.text));
  };
  std::string said;
  for (const TranscriptSegment& segment : again) said += segment.text;
  const TranscriptSegment all_said{.text = std::move(said)};
  const SegmentRun around = neighbours_of(segments, stretch);
  const auto said_beside = [&](const TranscriptSegment& sentence) {
    const NormalizedText text = normalize_text(sentence.text);
    return std::ranges::any_of(std::views::iota(around.first, around.last), [&](std::size_t i) {
      return said_by_neighbour(text, segments, stretch, i);
    });
  };
  for (std::size_t i = 0; i < replaced.size(); ++i) {
    if (normalize_text(replaced[i].text).size() < kShortestNear || says(all_said, replaced[i]) ||
        said_beside(replaced[i]))
      continue;
    // After the last new segment that says a sentence said before it.
    const auto after = std::ranges::find_if(std::views::reverse(again), [&](const auto& segment) {
      return std::ranges::any_of(replaced.first(i),
                                 [&](const auto& before) { return says(segment, before); });
    });
    const auto at = after.base();
    const Duration from = at == again.begin() ? stretch.begin : std::prev(at)->end;
    const Duration until = at == again.end() ? stretch.end : at->start;
    again.insert(at, placed(replaced[i], unsaid_speech(again, from, until, heard), from, until));
  }
}

}  // namespace dorsk::file_transcription
