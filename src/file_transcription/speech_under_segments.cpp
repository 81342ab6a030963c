#include "file_transcription/speech_under_segments.h"

#include <algorithm>

#include "file_transcription/segment_parts.h"
#include "file_transcription/spoken_words.h"

namespace dorsk::file_transcription {

namespace {

/// Whether `speech` begins in the last fringe of a segment's `times` and runs on past them: the
/// next segment's words, whose first sounds Whisper's times may give to this one.
bool runs_on_into_the_next(const HeardSpeech& speech, Stretch times) {
  return speech.begin + kFringe > times.to && speech.end > times.to;
}

/// How much of the speech that the detector hears under a segment's `times`, after `pause`, is
/// the segment's own.
Duration own_speech_after(Stretch pause, Stretch times, std::span<const HeardSpeech> heard) {
  Duration own{};
  for (const HeardSpeech& speech : heard) {
    if (!runs_on_into_the_next(speech, times))
      own += speech_within({pause.to, times.to}, std::span(&speech, 1));
  }
  return own;
}

/// The `index`th segment, `segment`, going on after `pause`, as `heard` says.
GoingOn going_on_after(const TranscriptSegment& segment, std::size_t index, Stretch pause,
                       std::span<const HeardSpeech> heard, After after) {
  return {index, pause, speech_within({segment.start, pause.from}, heard), after};
}

/// The last pause under `segment`, and the speech after it, where that speech runs on into the
/// next segment's time: begun in the segment's last fringe, or after its end.
std::optional<std::pair<Stretch, HeardSpeech>> last_pause_before_the_next(
    const TranscriptSegment& segment, std::span<const HeardSpeech> heard) {
  const Stretch times{segment.start, segment.end};
  if (heard.empty()) return std::nullopt;
  std::optional<Stretch> last;
  for (const Stretch pause :
       pauses_within({times.from, std::max(times.to, heard.back().end)}, heard, kShortestPause)) {
    if (pause.from < times.to) last = pause;
  }
  if (!last) return std::nullopt;
  const auto after = std::ranges::find_if(
      heard, [&](const HeardSpeech& speech) { return speech.begin >= last->to; });
  if (after == heard.end() || !runs_on_into_the_next(*after, times)) return std::nullopt;
  return std::pair(*last, *after);
}

/// Where the speech under `segment`, the `index`th, goes on after its last pause into the next
/// segment's time, beginning in its last fringe or after its end, and Whisper's times start its
/// last word after the middle of that pause, or, where it ends no sentence, in a pause that lasts
/// beyond the segment's end: its last words may have been said there, with the next one's first.
std::optional<GoingOn> going_on_into_the_next(const TranscriptSegment& segment, std::size_t index,
                                              std::span<const HeardSpeech> heard) {
  const auto last = last_pause_before_the_next(segment, heard);
  if (!last || segment.words.empty()) return std::nullopt;
  const Stretch pause = last->first;
  const WordTiming& last_word = segment.words.back();
  if (pause.to <= segment.end) {
    if (last_word.start < middle_of(pause)) return std::nullopt;
  } else if (last_word.start < pause.from || ends_a_sentence(last_word.text)) {
    return std::nullopt;
  }
  return going_on_after(segment, index, pause, heard, After::the_next_ones_words);
}

/// How the speech under `segment`, the `index`th, goes on after a pause, if it does.
std::optional<GoingOn> how_it_goes_on(const TranscriptSegment& segment, std::size_t index,
                                      bool has_next, std::span<const HeardSpeech> heard) {
  if (auto beyond = going_on_under(segment, index, heard)) return beyond;
  if (auto into_next = has_next ? going_on_into_the_next(segment, index, heard) : std::nullopt)
    return into_next;
  return std::nullopt;
}

}  // namespace

bool holds_more_speech_than_its_words(const TranscriptSegment& segment,
                                      std::span<const HeardSpeech> heard, Duration beyond) {
  return speech_within({segment.start, segment.end}, heard) >=
         slowest_speech_of(segment.text) + beyond;
}

std::optional<Stretch> pause_after_its_words(const TranscriptSegment& segment,
                                             std::span<const HeardSpeech> heard) {
  const Stretch times{segment.start, segment.end};
  std::optional<Stretch> longest;
  for (const Stretch pause : pauses_within(times, heard, kShortestPause)) {
    if (speech_within({times.from, pause.from}, heard) >= briskest_speech_of(segment.text) &&
        own_speech_after(pause, times, heard) >= kShortestWord &&
        (!longest || pause.to - pause.from > longest->to - longest->from))
      longest = pause;
  }
  return longest;
}

bool lasts_beyond_its_words(const TranscriptSegment& segment) {
  return segment.end - segment.start >=
         briskest_speech_of(segment.text) + kShortestPause + kShortestWord;
}

std::optional<GoingOn> going_on_under(const TranscriptSegment& segment, std::size_t index,
                                      std::span<const HeardSpeech> heard) {
  if (!lasts_beyond_its_words(segment)) return std::nullopt;
  const auto pause = pause_after_its_words(segment, heard);
  if (!pause) return std::nullopt;
  return going_on_after(segment, index, *pause, heard, After::more_than_its_words);
}

Stretch heard_under(const Transcript& segments, std::size_t index, Duration length) {
  const Duration next_start = index + 1 < segments.size() ? segments[index + 1].start : length;
  return {segments[index].start, std::min(length, next_start + 2 * kFringe)};
}

Overfull overfull_segments(const Transcript& segments, Duration length, const HearSpeech& hear) {
  std::vector<std::size_t> lasting;
  std::vector<Stretch> asked;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (!lasts_beyond_its_words(segments[i])) continue;
    lasting.push_back(i);
    asked.push_back(heard_under(segments, i, length));
  }
  const std::vector<std::vector<HeardSpeech>> heard = hear(asked);
  Overfull overfull;
  for (std::size_t k = 0; k < lasting.size(); ++k) {
    const std::size_t index = lasting[k];
    const TranscriptSegment& segment = segments[index];
    // Where the first decoding's times slid by a sentence, each text lies over the speech of the
    // one before, and fits it only where the two are alike in length: a fringe more is doubt.
    if (holds_more_speech_than_its_words(segment, heard[k], kFringe)) {
      overfull.skipping.push_back({index, index + 1});
    } else if (const auto going_on =
                   how_it_goes_on(segment, index, index + 1 < segments.size(), heard[k])) {
      overfull.going_on.push_back(*going_on);
    }
  }
  return overfull;
}

std::optional<Stretch> speech_without_a_segment(Stretch gap, std::span<const HeardSpeech> heard) {
  std::optional<Stretch> missed;
  Duration beyond_fringes{};
  for (const HeardSpeech& speech : heard) {
    const Duration beyond =
        std::min(speech.end, gap.to - kFringe) - std::max(speech.begin, gap.from + kFringe);
    if (beyond <= Duration{}) continue;
    beyond_fringes += beyond;
    const Duration begin = std::max(speech.begin, gap.from);
    if (!missed) missed = Stretch{begin, begin};
    missed->to = std::max(missed->to, std::min(speech.end, gap.to));
  }
  if (beyond_fringes < kShortestMissed) return std::nullopt;
  return missed;
}

}  // namespace dorsk::file_transcription
