#include "file_transcription/loops.h"

#include <algorithm>

#include "dorsk/core/dedup.h"
#include "file_transcription/spoken_words.h"

namespace dorsk::file_transcription {
namespace {

/// How many times shorter text that goes round in a loop gets, at least.
constexpr double kLooping = 2;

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

/// The segments whose words go round within them.
std::vector<SegmentRun> segments_going_round(const Transcript& segments) {
  std::vector<SegmentRun> runs;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (repeats_its_words(segments[i].text)) runs.push_back({i, i + 1});
  }
  return runs;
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

bool goes_round(std::string_view text) {
  // Shorter, a reply said a few times over compresses as well.
  constexpr std::size_t kShortestLoop = 40;
  return text.size() >= kShortestLoop && compression_ratio(text) > kLooping;
}

bool repeats_its_words(std::string_view text) {
  constexpr std::size_t kShortestPhrase = 2;
  const std::vector<NormalizedText> words = words_of(text);
  for (std::size_t phrase = kShortestPhrase; 2 * phrase + kShortestPhrase <= words.size();
       ++phrase) {
    // How many words in a row are the word a phrase before them.
    std::size_t again = 0;
    for (std::size_t i = phrase; i < words.size(); ++i) {
      again = words[i] == words[i - phrase] ? again + 1 : 0;
      if (again >= phrase + kShortestPhrase) return true;
    }
  }
  return false;
}

std::vector<SegmentRun> looping_runs(const Transcript& segments) {
  std::vector<SegmentRun> runs = repeated_texts(segments);
  std::ranges::copy(segments_going_round(segments), std::back_inserter(runs));
  std::ranges::copy(compressible_windows(segments), std::back_inserter(runs));
  return joined(std::move(runs));
}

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

}  // namespace dorsk::file_transcription
