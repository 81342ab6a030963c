/*
 * Tells who said what by laying timed speaker turns over a transcript. Each word goes to the
 * speaker whose turns overlap it longest, and neighbouring words with the same result form a run.
 * A segment with several runs is cut into one segment per run; otherwise it passes through whole.
 */
#include "dorsk/core/speakers.h"

#include <algorithm>
#include <map>

#include "dorsk/core/words.h"

namespace dorsk {
namespace {

struct WordRun {
  std::optional<std::uint32_t> speaker;
  std::vector<WordTiming> words;
};

std::vector<WordRun> runs_by_speaker(std::span<const WordTiming> words,
                                     std::span<const SpeakerTurn> turns) {
  std::vector<WordRun> runs;
  for (const WordTiming& word : words) {
    const auto speaker = speaker_for_interval(word.start, word.end, turns);
    // A word that no turn overlaps has a null speaker, which counts as a value of its own here and
    // so starts a run too.
    if (runs.empty() || runs.back().speaker != speaker) runs.push_back({speaker});
    runs.back().words.push_back(word);
  }
  return runs;
}

// The run must hold at least one word, which runs_by_speaker ensures. The whole segment's aux_text
// is not carried over to the pieces.
TranscriptSegment segment_of_run(WordRun run, const TranscriptSegment& whole) {
  TranscriptSegment segment{.text = text_of_words(run.words),
                            .speaker = run.speaker,
                            .aux_value = whole.aux_value,
                            .start = run.words.front().start,
                            .end = run.words.back().end,
                            .utterance = whole.utterance,
                            .is_final = whole.is_final,
                            .source = whole.source};
  segment.words = std::move(run.words);
  return segment;
}

}  // namespace

std::optional<std::uint32_t> speaker_for_interval(Duration start, Duration end,
                                                  std::span<const SpeakerTurn> turns) {
  std::map<std::uint32_t, Duration> overlaps;
  for (const SpeakerTurn& turn : turns) {
    const Duration overlap = std::min(end, turn.end) - std::max(start, turn.start);
    if (overlap > 0s) overlaps[turn.speaker] = saturating_add(overlaps[turn.speaker], overlap);
  }
  std::optional<std::uint32_t> best;
  Duration longest{};
  for (const auto& [speaker, overlap] : overlaps) {
    // The map goes through speakers in ascending order and an equal overlap passes this test, so
    // the higher number wins a tie.
    if (overlap < longest) continue;
    best = speaker;
    longest = overlap;
  }
  return best;
}

Transcript attribute_speakers(Transcript segments, std::span<const SpeakerTurn> turns) {
  Transcript attributed;
  for (TranscriptSegment& segment : segments) {
    std::vector<WordRun> runs = runs_by_speaker(segment.words, turns);
    if (runs.size() > 1) {
      for (WordRun& run : runs) attributed.push_back(segment_of_run(std::move(run), segment));
      continue;
    }
    const auto speaker =
        runs.empty() ? speaker_for_interval(segment.start, segment.end, turns) : runs[0].speaker;
    // Without an overlapping turn, the segment keeps the speaker it came with.
    if (speaker) segment.speaker = speaker;
    attributed.push_back(std::move(segment));
  }
  return attributed;
}

}  // namespace dorsk
