#include "file_transcription/missed_speech.h"

#include <algorithm>

#include "dorsk/core/dedup.h"
#include "dorsk/core/words.h"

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
/// The most that a letter of a segment's text can take, at the pace of slow speech (about half
/// that of reading aloud), and the most that pauses and a breath add to a segment. A Han, kana or
/// Hangul character is a syllable of its own, and said slowly takes twice a letter's time.
constexpr Duration kLongestLetter = 150ms;
constexpr Duration kLongestSyllable = 300ms;
constexpr Duration kLongestPauses = 1s;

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

/// The longest that the speech of a segment's text can be.
Duration longest_speech_of(std::string_view text) {
  Duration longest = kLongestPauses;
  for (const char32_t c : normalize_text(text))
    longest += is_cjk(c) ? kLongestSyllable : kLongestLetter;
  return longest;
}

/// About as long as a text takes said once at an everyday pace, without pauses: half the slowest.
Duration usual_speech_of(std::string_view text) {
  return (longest_speech_of(text) - kLongestPauses) / 2;
}

/// How much of `heard` lies between `from` and `to`.
Duration speech_within(Duration from, Duration to, std::span<const HeardSpeech> heard) {
  Duration speech{};
  for (const HeardSpeech& stretch : heard) {
    speech += std::max(std::min(stretch.end, to) - std::max(stretch.begin, from), Duration{});
  }
  return speech;
}

/// Whether `heard` pauses between `from` and `to` for at least `kPauseBetweenSayings`, with
/// speech before and after the pause.
bool pauses_within(Duration from, Duration to, std::span<const HeardSpeech> heard) {
  return !pauses_between_sayings(heard, from, to).empty();
}

/// The speech that `heard` holds between `from` and `to`.
struct SpeechUnder {
  Duration length{};
  /// From the first piece of speech to the last that reach into it, whole: none if none does.
  std::optional<HeardSpeech> extent;
};

SpeechUnder speech_under(Duration from, Duration to, std::span<const HeardSpeech> heard) {
  SpeechUnder under{speech_within(from, to, heard)};
  for (const HeardSpeech& stretch : heard) {
    if (stretch.end <= from || stretch.begin >= to) continue;
    if (!under.extent) under.extent = stretch;
    under.extent->begin = std::min(under.extent->begin, stretch.begin);
    under.extent->end = std::max(under.extent->end, stretch.end);
  }
  return under;
}

/// Three fifths of the time of an everyday pace.
Duration briskest_speech_of(std::string_view text) { return usual_speech_of(text) * 3 / 5; }

/// Whether `speech` could be `text` said once: no quicker than brisk speech, and no slower than
/// slow speech.
bool could_be_said_once(std::string_view text, Duration speech) {
  return speech >= briskest_speech_of(text) && speech <= longest_speech_of(text);
}

/// Whether two segments hold sayings of their own, `heard` under each: about as much speech as
/// its text takes said once, about as long as the other's, and a pause between them.
bool sayings_apart(const TranscriptSegment& one, std::span<const HeardSpeech> heard_one,
                   const TranscriptSegment& other, std::span<const HeardSpeech> heard_other) {
  const SpeechUnder first = speech_under(one.start, one.end, heard_one);
  const SpeechUnder second = speech_under(other.start, other.end, heard_other);
  if (!first.extent || !second.extent || !could_be_said_once(one.text, first.length) ||
      !could_be_said_once(other.text, second.length) ||
      3 * std::max(first.length, second.length) > 4 * std::min(first.length, second.length))
    return false;
  const Duration pause =
      std::max(second.extent->begin - first.extent->end, first.extent->begin - second.extent->end);
  return pause >= kPauseBetweenSayings;
}

/// Whether the run of segments from `run.first`, `heard` under each, repeats a text because it
/// was said again: wherever a text comes back, the two segments hold sayings of their own. A
/// loop's text comes back over other speech, or over none.
bool said_each_time(const Transcript& segments, const SegmentRun& run,
                    std::span<const std::vector<HeardSpeech>> heard) {
  bool repeats = false;
  for (std::size_t i = run.first + 1; i < run.last; ++i) {
    if (!same_text(segments[i - 1], segments[i])) continue;
    repeats = true;
    if (!sayings_apart(segments[i - 1], heard[i - 1 - run.first], segments[i],
                       heard[i - run.first]))
      return false;
  }
  return repeats;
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

bool said_apart(const TranscriptSegment& one, const TranscriptSegment& other,
                std::span<const HeardSpeech> heard) {
  return sayings_apart(one, heard, other, heard);
}

bool holds_a_saying(const TranscriptSegment& segment, std::span<const HeardSpeech> heard) {
  return speech_within(segment.start, segment.end, heard) >= briskest_speech_of(segment.text);
}

bool said_again_after(const TranscriptSegment& later, const TranscriptSegment& earlier,
                      std::span<const HeardSpeech> heard) {
  const SpeechUnder own = speech_under(later.start, later.end, heard);
  const SpeechUnder before = speech_under(earlier.start, earlier.end, heard);
  return own.extent && before.extent && could_be_said_once(later.text, own.length) &&
         own.extent->begin - before.extent->end >= kPauseBetweenSayings;
}

std::vector<Stretch> pauses_between_sayings(std::span<const HeardSpeech> heard, Duration from,
                                            Duration to) {
  std::vector<Stretch> pauses;
  std::optional<Duration> spoken_until;
  for (const HeardSpeech& speech : heard) {
    const Duration begin = std::max(speech.begin, from);
    const Duration end = std::min(speech.end, to);
    if (end <= begin) continue;
    if (spoken_until && begin - *spoken_until >= kPauseBetweenSayings) {
      pauses.push_back({*spoken_until, begin});
    }
    spoken_until = std::max(spoken_until.value_or(end), end);
  }
  return pauses;
}

HearSpeech one_by_one(std::function<std::vector<HeardSpeech>(Duration from, Duration to)> hear) {
  return [hear = std::move(hear)](std::span<const Stretch> stretches) {
    std::vector<std::vector<HeardSpeech>> heard;
    for (const Stretch& stretch : stretches) heard.push_back(hear(stretch.from, stretch.to));
    return heard;
  };
}

std::optional<Duration> last_speech_ends(const HearSpeech& hear, Duration from, Duration to) {
  std::optional<Duration> end;
  const Stretch asked{from, to};
  const std::vector<std::vector<HeardSpeech>> heard = hear({&asked, 1});
  for (const HeardSpeech& speech : heard.front()) {
    if (speech.end <= from || speech.begin >= to) continue;
    end = std::max(end.value_or(Duration{}), std::min(speech.end, to) - from);
  }
  return end;
}

std::vector<SegmentRun> stretched_segments(const Transcript& segments, const HearSpeech& hear) {
  // As much speech beyond what the text can take as a pause must hold to be decoded again.
  constexpr Duration kMissed = 2 * kFringe + kShortestMissed;
  // Under a segment that Whisper wrote once for a sentence said twice, the detector hears a
  // pause, and far more speech than the sentence takes once.
  constexpr double kSaidAgain = 1.5;
  const auto most_speech_of = [&](std::size_t i) {
    return longest_speech_of(segments[i].text) + kMissed;
  };
  const auto said_again_under = [&](std::size_t i) {
    return std::chrono::duration_cast<Duration>(kSaidAgain * usual_speech_of(segments[i].text));
  };
  // Only a segment that lasts long enough makes the detector listen.
  std::vector<std::size_t> lasting;
  std::vector<Stretch> asked;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const Duration lasts = segments[i].end - segments[i].start;
    if (lasts < std::min(most_speech_of(i), said_again_under(i) + kPauseBetweenSayings)) continue;
    lasting.push_back(i);
    asked.push_back({segments[i].start, segments[i].end});
  }
  const std::vector<std::vector<HeardSpeech>> heard = hear(asked);
  std::vector<SegmentRun> stretched;
  for (std::size_t k = 0; k < lasting.size(); ++k) {
    const auto [from, to] = asked[k];
    const Duration speech = speech_within(from, to, heard[k]);
    const bool twice = speech >= said_again_under(lasting[k]) &&
                       speech >= usual_speech_of(segments[lasting[k]].text) + kMissed &&
                       pauses_within(from, to, heard[k]);
    if (twice || speech >= most_speech_of(lasting[k])) {
      stretched.push_back({lasting[k], lasting[k] + 1});
    }
  }
  return stretched;
}

bool leaves_speech_unsaid(const Transcript& segments, Duration from, Duration to,
                          std::span<const HeardSpeech> heard) {
  Duration covered = from;
  for (const TranscriptSegment& segment : segments) {
    if (missed_between(covered, std::min(segment.start, to), heard)) return true;
    covered = std::max(covered, segment.end);
  }
  return missed_between(covered, to, heard).has_value();
}

std::vector<SegmentRun> loops_without_sayings(const Transcript& segments, const HearSpeech& hear) {
  std::vector<SegmentRun> loops = looping_runs(segments);
  std::vector<Stretch> asked;
  for (const SegmentRun& run : loops) {
    for (std::size_t i = run.first; i < run.last; ++i) {
      asked.push_back({segments[i].start, segments[i].end});
    }
  }
  const std::vector<std::vector<HeardSpeech>> heard = hear(asked);
  std::size_t answer = 0;
  std::erase_if(loops, [&](const SegmentRun& run) {
    const std::span run_heard(heard.begin() + static_cast<std::ptrdiff_t>(answer),
                              run.last - run.first);
    answer += run.last - run.first;
    return said_each_time(segments, run, run_heard);
  });
  return loops;
}

std::vector<SegmentRun> looping_runs(const Transcript& segments) {
  std::vector<SegmentRun> runs = repeated_texts(segments);
  std::ranges::copy(compressible_windows(segments), std::back_inserter(runs));
  return joined(std::move(runs));
}

std::vector<Redecoding> find_redecodings(const Transcript& segments, Duration length,
                                         const HearSpeech& hear) {
  std::vector<SegmentRun> runs = loops_without_sayings(segments, hear);
  std::ranges::copy(stretched_segments(segments, hear), std::back_inserter(runs));
  // Loops and stretched segments alike.
  const std::vector<SegmentRun> garbled = joined(std::move(runs));
  const auto start_of = [&](std::size_t index) {
    return index < segments.size() ? segments[index].start : length;
  };
  std::vector<Redecoding> found;
  // The pauses long enough to hold a word, and the segment after each.
  std::vector<Stretch> pauses;
  std::vector<std::size_t> pause_ends_at;
  auto run = garbled.begin();
  Duration covered{};  // Up to where the segments before `next` reach.
  for (std::size_t next = 0; next <= segments.size();) {
    if (run != garbled.end() && run->first == next) {
      // The speech under a loop or a stretched segment is lost as far as the segments around it.
      const Duration after = std::max(start_of(run->last), covered);
      found.push_back({covered, after, run->first, run->last});
      covered = after;
      next = run++->last;
      continue;
    }
    const Duration until = start_of(next);
    if (until >= covered + 2 * kFringe + kShortestMissed) {
      pauses.push_back({covered, until});
      pause_ends_at.push_back(next);
    }
    if (next == segments.size()) break;
    covered = std::max(covered, segments[next++].end);
  }
  const std::vector<std::vector<HeardSpeech>> heard = hear(pauses);
  for (std::size_t k = 0; k < pauses.size(); ++k) {
    const auto [from, until] = pauses[k];
    if (const auto missed = missed_between(from, until, heard[k])) {
      found.push_back({std::max(from, saturating_sub(missed->begin, kBeforeMissed)),
                       std::min(until, saturating_add(missed->end, kAfterMissed)), pause_ends_at[k],
                       pause_ends_at[k]});
    }
  }
  // Into time order: a pause's `first` is the segment after it, a loop's is its own first, and no
  // two share one.
  std::ranges::sort(found, {}, &Redecoding::first);
  return found;
}

}  // namespace dorsk::file_transcription
