#include "file_transcription/missed_speech.h"

#include <algorithm>
#include <ranges>

#include "dorsk/base/text.h"
#include "dorsk/core/dedup.h"

namespace dorsk::file_transcription {
namespace {

/// Whisper's times are a little off, and the detector hears a word's fading end as speech, so
/// what it hears next to a segment may belong to that segment.
constexpr Duration kFringe = 500ms;
/// Long enough to be speech that no segment has, beyond the fringes.
constexpr Duration kShortestMissed = 600ms;
/// Around what the detector heard, as the speech gate keeps: it starts late.
constexpr Duration kBeforeMissed = 800ms;
constexpr Duration kAfterMissed = 400ms;

bool same_text(const TranscriptSegment& a, const TranscriptSegment& b) {
  const NormalizedText first = normalize_text(a.text);
  return !first.empty() && first == normalize_text(b.text);
}

/// Runs of at least three segments with one text.
std::vector<SegmentRun> repeated_texts(const Transcript& segments) {
  constexpr std::size_t kRepeats = 3;
  std::vector<SegmentRun> runs;
  for (std::size_t first = 0, last = 1; first < segments.size(); first = last++) {
    while (last < segments.size() && same_text(segments[first], segments[last])) ++last;
    if (last - first >= kRepeats) runs.push_back({first, last});
  }
  return runs;
}

/// From each segment on, the shortest of one segment, two, or half a minute of them, whose text
/// compresses too well: a loop may stay within a segment or two, and there a longer stretch of
/// other text would hide it.
std::vector<SegmentRun> compressible_windows(const Transcript& segments) {
  constexpr Duration kWindow = 30s;
  constexpr std::size_t kShortestText = 100;
  constexpr double kLooping = 2;
  std::vector<SegmentRun> runs;
  for (std::size_t first = 0; first < segments.size(); ++first) {
    const Duration until = segments[first].start + kWindow;
    const auto within = [&](std::size_t index) {
      return index < segments.size() && segments[index].end <= until;
    };
    std::string text;
    for (std::size_t last = first; within(last);) {
      text += segments[last++].text;
      const bool measured = last - first <= 2 || !within(last);
      if (measured && text.size() >= kShortestText && compression_ratio(text) > kLooping) {
        runs.push_back({first, last});
        break;
      }
    }
  }
  return runs;
}

/// In order of their first segment; runs that overlap or touch become one.
std::vector<SegmentRun> joined(std::vector<SegmentRun> runs) {
  std::ranges::sort(runs, {}, &SegmentRun::first);
  std::vector<SegmentRun> joined;
  for (const SegmentRun& run : runs) {
    if (!joined.empty() && run.first <= joined.back().last) {
      joined.back().last = std::max(joined.back().last, run.last);
    } else {
      joined.push_back(run);
    }
  }
  return joined;
}

/// From the first to the last stretch of `heard` that reaches beyond the fringes between `from`
/// and `to`, if enough of it does.
std::optional<HeardSpeech> missed_between(Duration from, Duration to,
                                          std::span<const HeardSpeech> heard) {
  std::optional<HeardSpeech> missed;
  Duration beyond_fringes{};
  for (const HeardSpeech& stretch : heard) {
    const Duration speech =
        std::min(stretch.end, to - kFringe) - std::max(stretch.begin, from + kFringe);
    if (speech <= Duration{}) continue;
    beyond_fringes += speech;
    const Duration begin = std::max(stretch.begin, from);
    if (!missed) missed = HeardSpeech{begin, begin};
    missed->end = std::max(missed->end, std::min(stretch.end, to));
  }
  if (beyond_fringes < kShortestMissed) return std::nullopt;
  return missed;
}

/// Whether `neighbour` has the words of `text`, which Whisper may have heard a little otherwise
/// the second time: "in that neighbourhood" for "in the neighbourhood". A short text must be there
/// as it stands, for a few letters are nearly found in any sentence.
bool heard_in(std::u32string_view text, std::u32string_view neighbour) {
  constexpr std::size_t kShortestNear = 15;
  constexpr float kNear = 0.7F;
  if (text.size() < kShortestNear) return neighbour.find(text) != std::u32string_view::npos;
  return text_containment(text, neighbour) >= kNear;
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

/// Past the first timed words that hold `letters` letters.
template <std::ranges::range Words>
auto past_timed_words(Words&& words, std::size_t letters) {
  auto word = std::ranges::begin(words);
  for (std::size_t seen = 0; word != std::ranges::end(words) && seen < letters; ++word) {
    seen += normalize_text(word->text).size();
  }
  return word;
}

// Whisper may end a segment early, or begin one late: what is decoded again beside it then begins
// with its last words, or ends with its first ones. These leave them out of `again`, and give
// whether any of its words remain.

bool drop_words_of_before(TranscriptSegment& again, const TranscriptSegment& before) {
  const SpokenWords spoken = spoken_words(again.text);
  const std::size_t count = overlap(spoken_words(before.text).words, spoken.words);
  if (count == 0) return true;
  if (count == spoken.words.size()) return false;
  again.text = " " + again.text.substr(spoken.offsets[count]);
  const auto kept = past_timed_words(again.words, letters_in(std::span(spoken.words).first(count)));
  if (kept != again.words.begin()) again.start = std::max(again.start, std::prev(kept)->end);
  again.words.erase(again.words.begin(), kept);
  return true;
}

bool drop_words_of_after(TranscriptSegment& again, const TranscriptSegment& after) {
  const SpokenWords spoken = spoken_words(again.text);
  const std::size_t count = overlap(spoken.words, spoken_words(after.text).words);
  if (count == 0) return true;
  if (count == spoken.words.size()) return false;
  again.text.resize(
      trim_end(std::string_view(again.text).substr(0, spoken.offsets[spoken.words.size() - count]))
          .size());
  auto backwards = std::views::reverse(again.words);
  const auto dropped = past_timed_words(backwards, letters_in(std::span(spoken.words).last(count)));
  if (dropped != backwards.begin()) again.end = std::min(again.end, std::prev(dropped)->start);
  again.words.erase(dropped.base(), again.words.end());
  return true;
}

}  // namespace

double compression_ratio(std::string_view text) {
  constexpr std::size_t kShortestCopy = 4;
  constexpr std::size_t kLongestCopy = 258;
  constexpr std::size_t kCopyCost = 3;
  std::size_t coded = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t most = std::min(kLongestCopy, text.size() - at);
    std::size_t longest = 0;
    for (std::size_t from = 0; from < at && longest < most; ++from) {
      std::size_t length = 0;
      while (length < most && text[from + length] == text[at + length]) ++length;
      longest = std::max(longest, length);
    }
    const bool copy = longest >= kShortestCopy;
    coded += copy ? kCopyCost : 1;
    at += copy ? longest : 1;
  }
  return coded == 0 ? 1 : static_cast<double>(text.size()) / static_cast<double>(coded);
}

std::vector<SegmentRun> looping_runs(const Transcript& segments) {
  std::vector<SegmentRun> runs = repeated_texts(segments);
  std::ranges::copy(compressible_windows(segments), std::back_inserter(runs));
  return joined(std::move(runs));
}

std::vector<Redecoding> find_redecodings(const Transcript& segments, Duration length,
                                         const HearSpeech& hear) {
  const std::vector<SegmentRun> loops = looping_runs(segments);
  const auto start_of = [&](std::size_t index) {
    return index < segments.size() ? segments[index].start : length;
  };
  std::vector<Redecoding> found;
  auto loop = loops.begin();
  Duration covered{};  // Up to where the segments before `next` reach.
  for (std::size_t next = 0; next <= segments.size();) {
    if (loop != loops.end() && loop->first == next) {
      // The speech under a loop is lost as far as the segments around it.
      const Duration after = std::max(start_of(loop->last), covered);
      found.push_back({covered, after, loop->first, loop->last});
      covered = after;
      next = loop++->last;
      continue;
    }
    const Duration until = start_of(next);
    if (until >= covered + 2 * kFringe + kShortestMissed) {
      if (const auto missed = missed_between(covered, until, hear(covered, until))) {
        found.push_back({std::max(covered, saturating_sub(missed->begin, kBeforeMissed)),
                         std::min(until, saturating_add(missed->end, kAfterMissed)), next, next});
      }
    }
    if (next == segments.size()) break;
    covered = std::max(covered, segments[next++].end);
  }
  return found;
}

void drop_neighbours_words(Transcript& again, const Transcript& segments,
                           const Redecoding& stretch) {
  if (!again.empty() && stretch.first > 0 &&
      !drop_words_of_before(again.front(), segments[stretch.first - 1]))
    again.erase(again.begin());
  if (!again.empty() && stretch.last < segments.size() &&
      !drop_words_of_after(again.back(), segments[stretch.last]))
    again.pop_back();
  // Whisper's segments may end a whole sentence early, or begin one late.
  constexpr std::size_t kNeighbours = 2;
  std::vector<NormalizedText> neighbours;
  const std::size_t before = stretch.first - std::min(stretch.first, kNeighbours);
  const std::size_t after = std::min(stretch.last + kNeighbours, segments.size());
  for (std::size_t i = before; i < stretch.first; ++i)
    neighbours.push_back(normalize_text(segments[i].text));
  for (std::size_t i = stretch.last; i < after; ++i)
    neighbours.push_back(normalize_text(segments[i].text));
  std::erase_if(again, [&](const TranscriptSegment& segment) {
    const NormalizedText text = normalize_text(segment.text);
    return std::ranges::any_of(
        neighbours, [&](const NormalizedText& neighbour) { return heard_in(text, neighbour); });
  });
}

}  // namespace dorsk::file_transcription
