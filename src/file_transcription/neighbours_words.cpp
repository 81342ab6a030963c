#include "file_transcription/neighbours_words.h"

#include <algorithm>
#include <ranges>

#include "dorsk/base/text.h"
#include "dorsk/core/dedup.h"

namespace dorsk::file_transcription {
namespace {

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
