#include "file_transcription/second_look.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <ranges>
#include <set>
#include <span>
#include <string>

#include "dorsk/base/log.h"
#include "dorsk/core/signal_level.h"
#include "file_transcription/begun_with_speech.h"
#include "file_transcription/listener.h"
#include "file_transcription/loops.h"
#include "file_transcription/mend.h"
#include "file_transcription/sayings_in_a_segment.h"
#include "file_transcription/segment_parts.h"
#include "file_transcription/speech_after_its_words.h"
#include "file_transcription/speech_measures.h"
#include "file_transcription/speech_under_segments.h"
#include "file_transcription/spoken_words.h"

// Whisper decodes a long recording window by window, each prompted with the text before it.
// Three faults follow, and each shows in what it gives. Its last timestamp in a window may jump
// over quieter speech, which then has no segment. A segment's times may stretch over more speech
// than its words, as where a reply or a sentence said twice is written once. And a sentence may
// come back as the prompt of the next window, and the next, so that it repeats over other speech.
//
// The second look, from the top. This file follows a stretch from where it is found to where it
// is spliced; what parts or begins the segments after that has a file of its own. `doubts_in` finds
// where the first decoding may have gone wrong, by how much speech the detector hears under each
// segment (speech_under_segments.h); `listen_to` decodes each on its own, and what that leaves in
// doubt saying by saying, with a `Listener` (listener.h) that decodes each window once;
// `heard_with_neighbours` takes in the segments before a doubt that begins in the middle of
// speech, and those beside it whose words it heard again, since their times may have slid, hears a
// saying cut at the doubt's end to its end, and takes in the segment it runs into and the one
// before that Whisper ran on with the doubt's first words, or wrote them on early; `what_stays`
// keeps what was heard, and the texts of the first decoding that listening again did not hear about
// where they were, where they have speech of their own; `parted_after_its_words`
// (speech_after_its_words.h) parts a segment under which speech goes on after a pause, or begins
// the next one there where that speech says its first words; `spliced` puts it all together, each
// segment after the one before; `parted_between_sayings` (sayings_in_a_segment.h) parts a segment
// that holds the words of sayings on either side of a pause, keeps a saying heard between them that
// Whisper did not write there, and hears the segment before again where Whisper wrote that saying
// early; `begun_with_their_speech` (begun_with_speech.h) begins each segment that begins in a pause
// where its speech does; and last, `heard_again_where_written_twice` hears again, with its
// neighbours, wherever all that writes one text twice over one saying.

namespace dorsk::file_transcription {
namespace {

/// Kept around speech without a segment, as the speech gate keeps: the detector starts late.
constexpr Duration kBeforeMissed = 800ms;
constexpr Duration kAfterMissed = 400ms;
/// The segments on either side of a doubt whose words listening again may hear: Whisper's times
/// may slide by a sentence or two.
constexpr std::size_t kNeighbours = 2;
/// How often a doubt takes in more of the segments beside it.
constexpr int kMostWidenings = 2;
/// How far a doubt is taken on over speech that runs on past its end.
constexpr Duration kLongestRunOn = 15s;

/// Where the first decoding may have gone wrong: a stretch of the recording, and the segments
/// there that what is heard in it replaces; none where speech had no segment.
struct Doubt {
  Stretch span;
  SegmentRun replaced;
};

// Where to listen again.

/// The fewest words of a text written again that bring doubt: fewer, such as a reply, come back
/// often in a conversation.
constexpr std::size_t kFewestWords = 4;

/// Whether `later` writes the words of `earlier` again: the same text, or a longer one that holds
/// it. Prompted with a sentence, Whisper may make up a text around its words over the speech of
/// another.
bool writes_again(const TranscriptSegment& earlier, const TranscriptSegment& later) {
  return hear_the_same(earlier.text, later.text) || says_the_words_of(later.text, earlier.text);
}

/// The runs from a sentence to its words written again a segment or two later: Whisper may write a
/// sentence of the text that prompts it early, over another sentence's speech, and again where it
/// was said. A sentence said twice in a row, a segment each time, is heard as it was.
std::vector<SegmentRun> written_again_soon(const Transcript& segments) {
  constexpr std::size_t kMostBetween = 2;
  std::vector<SegmentRun> runs;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (words_of(segments[i].text).size() < kFewestWords) continue;
    for (std::size_t again = i + 2; again < segments.size() && again <= i + 1 + kMostBetween;
         ++again) {
      if (writes_again(segments[i], segments[again])) runs.push_back({i, again + 1});
    }
  }
  return runs;
}

/// Where the detector listens to tell whether a saying goes on across `at`.
Stretch around(Duration at) { return {saturating_sub(at, kFringe), at + kFringe}; }

/// Whether a saying of `heard` goes on across `at`, a word's worth on either side.
bool goes_on_across(std::span<const HeardSpeech> heard, Duration at) {
  return std::ranges::any_of(heard, [&](const HeardSpeech& speech) {
    return speech.begin + kShortestWord < at && speech.end > at + kShortestWord;
  });
}

/// The pairs of segments in a row that write the same text over one saying: the detector hears it
/// go on across the seam between them. A sentence said twice in a row is two sayings, with a pause
/// between them; Whisper may also write the end of a sentence again over its own speech, and the
/// texts after it a sentence early.
std::vector<SegmentRun> written_twice_over_one_saying(const Transcript& segments,
                                                      const HearSpeech& hear) {
  std::vector<SegmentRun> runs;
  for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
    const TranscriptSegment& one = segments[i];
    const TranscriptSegment& next = segments[i + 1];
    if (words_of(next.text).size() < kFewestWords || !hear_the_same(one.text, next.text)) continue;
    const Duration seam = middle_of({one.end, next.start});
    if (goes_on_across(hear_one(hear, around(seam)), seam)) runs.push_back({i, i + 2});
  }
  return runs;
}

/// A doubt over `run` of `segments`, in a recording `length` long: from the end of the segment
/// before it to the start of the one after.
Doubt doubt_over(const Transcript& segments, SegmentRun run, Duration length) {
  const Duration from = run.first == 0 ? Duration{} : segments[run.first - 1].end;
  const Duration to = run.last < segments.size() ? segments[run.last].start : length;
  return {{std::min(from, segments[run.first].start), std::max(to, segments[run.last - 1].end)},
          run};
}

/// `runs`, each taken on over the segments beside it that write the same text as its edge: where
/// Whisper went wrong, the text that prompts it may come out again right after or before, over
/// the speech of another sentence.
std::vector<SegmentRun> with_their_texts_written_again_beside(std::vector<SegmentRun> runs,
                                                              const Transcript& segments) {
  const auto same_text = [&](std::size_t one, std::size_t other) {
    return hear_the_same(segments[one].text, segments[other].text);
  };
  for (SegmentRun& run : runs) {
    if (run.first == run.last) continue;
    while (run.first > 0 && same_text(run.first - 1, run.first)) --run.first;
    while (run.last < segments.size() && same_text(run.last - 1, run.last)) ++run.last;
  }
  return runs;
}

/// Whether Whisper stamped the several words of `segment` in far less time than they take said
/// briskly.
bool in_almost_no_time(const TranscriptSegment& segment) {
  return words_of(segment.text).size() >= kSeveralWords &&
         segment.end - segment.start < briskest_speech_of(segment.text) / 2;
}

/// The runs around each segment in almost no time, from the segment before it to the one after: a
/// text made up where nobody spoke, or the end of a sentence whose time the segment before took,
/// and only a decoding of that speech alone tells which.
std::vector<SegmentRun> written_in_almost_no_time(const Transcript& segments) {
  std::vector<SegmentRun> runs;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (in_almost_no_time(segments[i]))
      runs.push_back({i == 0 ? 0 : i - 1, std::min(i + 2, segments.size())});
  }
  return runs;
}

/// Where to listen again, in time order and apart from one another: over each loop, each run of
/// overfull segments, each sentence written again soon and each text in almost no time, with the
/// same text written again beside it, as far as the segments around it; and around speech in a
/// pause between segments. A recording `length` long; segments in time order.
std::vector<Doubt> doubts_in(const Transcript& segments, Duration length,
                             std::span<const SegmentRun> skipping, const HearSpeech& hear) {
  std::vector<SegmentRun> runs = looping_runs(segments);
  std::ranges::copy(skipping, std::back_inserter(runs));
  std::ranges::copy(written_again_soon(segments), std::back_inserter(runs));
  std::ranges::copy(written_in_almost_no_time(segments), std::back_inserter(runs));
  const std::vector<SegmentRun> garbled =
      joined(with_their_texts_written_again_beside(std::move(runs), segments));
  const auto start_of = [&](std::size_t index) {
    return index < segments.size() ? segments[index].start : length;
  };
  std::vector<Doubt> doubts;
  std::vector<Stretch> pauses;             // Long enough to hold a word...
  std::vector<std::size_t> pause_ends_at;  // ...and the segment after each.
  auto run = garbled.begin();
  Duration covered{};  // Up to where the segments before `next` reach.
  for (std::size_t next = 0; next <= segments.size();) {
    if (run != garbled.end() && run->first == next) {
      const Duration after = std::max(start_of(run->last), covered);
      doubts.push_back({{covered, after}, *run});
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
    if (const auto missed = speech_without_a_segment(pauses[k], heard[k])) {
      doubts.push_back({{std::max(from, saturating_sub(missed->from, kBeforeMissed)),
                         std::min(until, saturating_add(missed->to, kAfterMissed))},
                        {pause_ends_at[k], pause_ends_at[k]}});
    }
  }
  // A pause's run starts at the segment after it, a loop's at its own first, and no two share one.
  std::ranges::sort(doubts, {}, [](const Doubt& doubt) { return doubt.replaced.first; });
  return doubts;
}

/// Takes each doubt over speech without a segment on as far as the recording is audible after
/// it, within the pause it lies in: the detector is least sure of a quiet talker, whose speech may
/// go on well beyond what it heard.
void take_in_audible_speech(std::vector<Doubt>& doubts, const Transcript& segments,
                            SampleView samples) {
  const SpeechLevels levels(samples);
  const Duration length = samples_to_duration(samples.size());
  for (Doubt& doubt : doubts) {
    const auto [first, last] = doubt.replaced;
    if (first != last) continue;
    Stretch& span = doubt.span;
    const Duration until = first < segments.size() ? segments[first].start : length;
    const SampleRange after{duration_to_samples(span.from), duration_to_samples(until)};
    for (const SampleRange part : levels.audible_parts(after)) {
      if (samples_to_duration(part.begin) >= span.to) break;
      span.to = std::clamp(samples_to_duration(part.end), span.to, std::max(until, span.to));
    }
  }
}

// Hearing a stretch saying by saying.

/// Whether what a decoding gave for `span` leaves speech there without a segment, or a segment
/// with speech beyond its words.
bool misses_speech(const Transcript& decoded, Stretch span, std::span<const HeardSpeech> heard) {
  Duration covered = span.from;
  for (const TranscriptSegment& segment : decoded) {
    if (speech_without_a_segment({covered, segment.start}, heard) ||
        holds_more_speech_than_its_words(segment, heard))
      return true;
    covered = std::max(covered, segment.end);
  }
  return speech_without_a_segment({covered, span.to}, heard).has_value();
}

/// Whether what a decoding gave for `span` misses speech, or has a segment with speech that goes
/// on after a pause beyond its words.
bool leaves_doubt(const Transcript& decoded, Stretch span, std::span<const HeardSpeech> heard) {
  return misses_speech(decoded, span, heard) ||
         std::ranges::any_of(decoded, [&](const TranscriptSegment& segment) {
           return lasts_beyond_its_words(segment) && pause_after_its_words(segment, heard);
         });
}

/// Each saying in `span` by itself, and where its decoding still leaves doubt, each piece of it
/// that the detector hears apart, such as a short reply.
CoreResult<Transcript> saying_by_saying(Listener& listener, Stretch span,
                                        std::span<const HeardSpeech> heard) {
  Transcript all;
  for (const Stretch saying : pieces_of(listener, span, heard, kPauseBetweenSayings)) {
    Transcript decoded = TRY(listener.decode_alone(saying, Reading::whole_window));
    const std::vector<Stretch> pieces = pieces_of(listener, saying, heard, kShortestPause);
    if (pieces.size() > 1 && leaves_doubt(decoded, saying, heard)) {
      decoded.clear();
      for (const Stretch piece : pieces)
        append(decoded, TRY(listener.decode_alone(piece, Reading::whole_window)));
    }
    append(all, std::move(decoded));
  }
  return all;
}

/// `span` cut in each pause between sayings that the detector hears there and no segment of
/// `decoded` spans: no segment lies in two parts.
std::vector<Stretch> parts_of(Listener& listener, Stretch span, std::span<const HeardSpeech> heard,
                              const Transcript& decoded) {
  std::vector<Stretch> parts{span};
  for (const Stretch between : pauses_within(span, heard, kPauseBetweenSayings)) {
    const Duration cut = listener.cut_in(between);
    if (std::ranges::any_of(decoded, [&](const TranscriptSegment& segment) {
          return segment.start < cut && cut < segment.end;
        }))
      continue;
    parts.back().to = cut;
    parts.push_back({cut, span.to});
  }
  return parts;
}

/// The segments of `decoded` whose middle lies in `part`.
Transcript within(const Transcript& decoded, Stretch part) {
  Transcript inside;
  std::ranges::copy_if(decoded, std::back_inserter(inside), [&](const TranscriptSegment& segment) {
    const Duration middle = middle_of({segment.start, segment.end});
    return part.from <= middle && middle < part.to;
  });
  return inside;
}

/// Whether the speech under `segment` goes on after a pause with more than its own last words:
/// heard alone, the speech after the pause says other words, or the speech before it is more
/// than the rest of them take.
CoreResult<bool> says_more_after_a_pause(Listener& listener, const TranscriptSegment& segment,
                                         const GoingOn& going_on) {
  const Transcript after = TRY(heard_after_the_pause(listener, segment, going_on));
  return !says_only_its_last_words(segment, going_on, after);
}

/// Whether what a decoding gave for `span` leaves doubt that only hearing it saying by saying can
/// settle: it misses speech, or a segment's speech goes on after a pause with more than its words.
CoreResult<bool> leaves_doubt_once_heard(Listener& listener, const Transcript& decoded,
                                         Stretch span, std::span<const HeardSpeech> heard) {
  if (misses_speech(decoded, span, heard)) return true;
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    const auto going_on = going_on_under(decoded[i], i, heard);
    if (going_on && TRY(says_more_after_a_pause(listener, decoded[i], *going_on))) return true;
  }
  return false;
}

/// What the speech of `before`'s own time, heard alone, says of `saying`, the first saying heard
/// again just after it.
enum class OwnTime : std::uint8_t {
  /// Its words too, or `before` does not end with them: each saying stays.
  says_them_too,
  /// No other words than `before`'s: Whisper ran `before` on with `saying` but ended it early.
  ran_on,
  /// Other words: Whisper wrote `saying` early, over the speech of another sentence.
  says_other_words,
};

struct OwnTimeHeard {
  OwnTime says;
  Transcript heard;
};

/// Where `before`, the segment ahead of a part that starts at `part_start`, ends with the words of
/// `saying`, the first heard again in the part, its own time heard alone, and what that says.
CoreResult<OwnTimeHeard> hear_its_own_time(Listener& listener, const TranscriptSegment& before,
                                           const TranscriptSegment& saying, Duration part_start) {
  if (!holds_among_its_last_words(before.text, saying.text)) return {{OwnTime::says_them_too, {}}};
  Transcript own = TRY(listener.decode_alone({before.start, part_start}, Reading::only_the_audio));
  const std::string heard = text_of(own);
  if (says_the_words_of(heard, saying.text)) return {{OwnTime::says_them_too, std::move(own)}};
  const bool other = says_other_words_than(before.text, heard);
  return {{other ? OwnTime::says_other_words : OwnTime::ran_on, std::move(own)}};
}

/// What stays in place of `before`, the segment ahead of `heard`, the part after it, where its
/// last words are those of the first saying of `heard`; none where both stay as they are. Where
/// Whisper ran `before` on with them, they stay once, where `before` has them in their order with
/// the words around, and its time reaches over their speech. Where its own time heard alone says
/// other words, Whisper wrote them early over another sentence: they stay where they were heard
/// again, and that sentence in place of `before`.
CoreResult<std::optional<Transcript>> in_place_of_what_ran_on(Listener& listener,
                                                              TranscriptSegment before,
                                                              Transcript& heard,
                                                              Duration part_start) {
  if (heard.empty()) return std::nullopt;
  OwnTimeHeard own = TRY(hear_its_own_time(listener, before, heard.front(), part_start));
  switch (own.says) {
    case OwnTime::says_them_too: return std::nullopt;
    case OwnTime::ran_on:
      before.end = std::max(before.end, heard.front().end);
      heard.erase(heard.begin());
      return Transcript{std::move(before)};
    case OwnTime::says_other_words: return std::move(own.heard);
  }
  return std::nullopt;
}

/// Puts what stays in place of the last of `all`, the segments before a part that starts at
/// `part_start`, where it ran on with the first words of `heard`, the part.
CoreResult<> settle_what_ran_on(Listener& listener, Transcript& all, Transcript& heard,
                                Duration part_start) {
  if (all.empty()) return {};
  auto in_place = TRY(in_place_of_what_ran_on(listener, all.back(), heard, part_start));
  if (!in_place) return {};
  all.pop_back();
  append(all, std::move(*in_place));
  return {};
}

/// Whether `saying`, the last heard alone in a part that ends at `part_end`, says only words with
/// which `after`, the segment just beyond the part, begins, and the speech of `after`'s own time
/// beyond the part heard alone does not say them: Whisper began `after` with them but stamped it
/// late, and they were said once, in the part.
CoreResult<bool> after_began_with(Listener& listener, const TranscriptSegment& after,
                                  const TranscriptSegment& saying, Duration part_end) {
  if (!holds_among_its_first_words(after.text, saying.text)) return false;
  const Transcript own = TRY(listener.decode_alone({part_end, after.end}, Reading::only_the_audio));
  return !says_the_words_of(text_of(own), saying.text);
}

/// Where `after`, the first segment of the part after `heard`, began with the words of its last
/// saying: they stay once, where `after` has them in their order with the words around, and its
/// time reaches back over their speech.
CoreResult<> leave_to_what_began_with(Listener& listener, Transcript& heard,
                                      TranscriptSegment& after, Duration part_end) {
  if (heard.empty() || !TRY(after_began_with(listener, after, heard.back(), part_end))) return {};
  after.start = std::min(after.start, heard.back().start);
  heard.pop_back();
  return {};
}

/// What listening again hears in `span`: all of it decoded alone, which keeps the context of
/// whole sentences, and in each part of it where that leaves doubt, saying by saying.
CoreResult<Transcript> listen_to(Listener& listener, Stretch span) {
  const std::vector<HeardSpeech> heard = listener.hear(span);
  Transcript whole = TRY(listener.decode_alone(span, Reading::whole_window));
  if (!TRY(leaves_doubt_once_heard(listener, whole, span, heard))) return whole;
  Transcript all;
  bool before_heard_alone = false;  // Whether the sayings that `all` ends with were heard alone.
  for (const Stretch part : parts_of(listener, span, heard, whole)) {
    Transcript decoded = within(whole, part);
    const bool doubtful = TRY(leaves_doubt_once_heard(listener, decoded, part, heard));
    if (doubtful) {
      decoded = TRY(saying_by_saying(listener, part, heard));
      TRY(settle_what_ran_on(listener, all, decoded, part.from));
    } else if (before_heard_alone && !decoded.empty()) {
      TRY(leave_to_what_began_with(listener, all, decoded.front(), part.from));
    }
    if (!decoded.empty()) before_heard_alone = doubtful;
    append(all, std::move(decoded));
  }
  return all;
}

// Taking in the neighbours.

/// Whether listening again heard words of `neighbour`: a segment all of whose words it says, all
/// of its own words, or its words at the seam with the stretch, `before` it or after.
bool heard_words_of(const Transcript& again, const TranscriptSegment& neighbour, bool before) {
  if (again.empty()) return false;
  const bool at_seam = before ? begins_where_it_ended(neighbour.text, again.front().text)
                              : begins_where_it_ended(again.back().text, neighbour.text);
  return at_seam || says_the_words_of(text_of(again), neighbour.text) ||
         std::ranges::any_of(again, [&](const TranscriptSegment& segment) {
           return !words_of(segment.text).empty() &&
                  says_the_words_of(neighbour.text, segment.text);
         });
}

/// Where a doubt may grow without meeting those beside it.
struct Room {
  SegmentRun segments;
  Stretch span;
};

Room room_for(std::span<const Doubt> doubts, std::size_t i, std::size_t segments, Duration length) {
  const bool first = i == 0;
  const bool last = i + 1 == doubts.size();
  return {{first ? 0 : doubts[i - 1].replaced.last, last ? segments : doubts[i + 1].replaced.first},
          {first ? Duration{} : doubts[i - 1].span.to, last ? length : doubts[i + 1].span.from}};
}

/// The farthest segment before the doubt, or after it, within `kNeighbours` and `room`, whose
/// words listening again heard.
std::optional<std::size_t> farthest_heard_again(const Transcript& again, const Transcript& segments,
                                                const Doubt& doubt, const Room& room, bool before) {
  std::optional<std::size_t> farthest;
  for (std::size_t step = 1; step <= kNeighbours; ++step) {
    if (before ? doubt.replaced.first < room.segments.first + step
               : doubt.replaced.last + step > room.segments.last)
      break;
    const std::size_t i = before ? doubt.replaced.first - step : doubt.replaced.last + step - 1;
    if (heard_words_of(again, segments[i], before)) farthest = i;
  }
  return farthest;
}

/// What listening again to a doubt heard: its last and widest decoding, and the words of every
/// decoding of it, whose times may differ from the last one's but whose words were heard there.
struct HeardAgain {
  Transcript last;
  std::string every_word;

  void take(Transcript decoded) {
    every_word += text_of(decoded);
    last = std::move(decoded);
  }
};

/// Where the saying that runs on past the end of `span` ends, as far as `until`, if what was heard
/// there reaches that end: it was cut off in the middle of a sentence, and where Whisper's times
/// slid, the words after the cut are those of no segment beyond.
std::optional<Duration> where_cut_saying_ends(const Listener& listener, const Transcript& heard,
                                              Stretch span, Duration until) {
  if (heard.empty() || heard.back().end + kFringe < span.to) return std::nullopt;
  const Duration reach = std::min(until, span.to + kLongestRunOn);
  std::optional<Duration> end;
  for (const HeardSpeech& speech : listener.hear({span.from, reach})) {
    const bool runs_past = speech.begin < span.to && speech.end > span.to + kFringe;
    if (runs_past || (end && speech.begin < *end + kPauseBetweenSayings))
      end = std::max(end.value_or(speech.end), speech.end);
  }
  if (!end) return std::nullopt;
  return std::min(reach, *end + kAfterMissed);
}

/// Takes the doubt out over the segments beside it, within `room`, whose words listening again
/// heard in `again`; whether there were any.
bool took_in_neighbours(const Transcript& again, const Transcript& segments, Doubt& doubt,
                        const Room& room) {
  const auto before = farthest_heard_again(again, segments, doubt, room, true);
  const auto after = farthest_heard_again(again, segments, doubt, room, false);
  // A doubt before may have heard the saying cut at its end to past a neighbour's start: each
  // speech is heard by one doubt alone.
  if (before) {
    doubt.replaced.first = *before;
    const Duration from = *before == 0 ? Duration{} : segments[*before - 1].end;
    doubt.span.from =
        std::clamp(from, room.span.from, std::max(room.span.from, segments[*before].start));
  }
  if (after) {
    doubt.replaced.last = *after + 1;
    const Duration to = *after + 1 < segments.size() ? segments[*after + 1].start : room.span.to;
    doubt.span.to = std::clamp(to, std::min(segments[*after].end, room.span.to), room.span.to);
  }
  return before || after;
}

/// Takes in the segment after the doubt whose words its last decoding heard, and each after it
/// that begins within the doubt and whose words it heard too, heard to the last one's end where
/// that runs on past the doubt: the saying heard to its end may hold their words, and with them
/// left whole they would be written twice.
CoreResult<> take_in_the_segment_it_runs_into(Listener& listener, const Transcript& segments,
                                              Doubt& doubt, const Room& room, HeardAgain& heard) {
  auto after = farthest_heard_again(heard.last, segments, doubt, room, false);
  if (!after) return {};
  while (*after + 1 < room.segments.last && segments[*after + 1].start + kFringe < doubt.span.to &&
         heard_words_of(heard.last, segments[*after + 1], false))
    ++*after;
  const Duration its_end = segments[*after].end;
  if (its_end > doubt.span.to + kFringe) {
    if (its_end > room.span.to || its_end > doubt.span.to + kLongestRunOn) return {};
    const Duration next = *after + 1 < segments.size() ? segments[*after + 1].start : room.span.to;
    doubt.span.to = std::clamp(next, its_end, room.span.to);
    heard.take(TRY(listen_to(listener, doubt.span)));
  }
  doubt.replaced.last = *after + 1;
  return {};
}

/// Takes in the segment just before the doubt, within `room`, where Whisper ran it on with the
/// words of the first saying that listening again heard last, or wrote them early over the speech
/// of another sentence: they stay once. Its time ended early, so that the doubt, at the end of its
/// widenings, begins within its speech.
CoreResult<> take_in_the_segment_that_ran_on(Listener& listener, const Transcript& segments,
                                             Doubt& doubt, const Room& room, HeardAgain& heard) {
  const std::size_t first = doubt.replaced.first;
  if (first == room.segments.first) return {};
  const TranscriptSegment& before = segments[first - 1];
  auto in_place = TRY(in_place_of_what_ran_on(listener, before, heard.last, doubt.span.from));
  if (!in_place) return {};
  doubt.replaced.first = first - 1;
  doubt.span.from = std::clamp(before.start, room.span.from, doubt.span.from);
  heard.last.insert(heard.last.begin(), in_place->begin(), in_place->end());
  return {};
}

/// Takes in the segments just before the doubt, within `room` and as far back as a saying runs on,
/// while the doubt begins in the middle of speech: Whisper's times for them may have slid, and
/// heard from the doubt's start alone, a saying would lose its first words.
void take_in_the_segments_it_begins_within(const Listener& listener, const Transcript& segments,
                                           Doubt& doubt, const Room& room) {
  const Duration start = doubt.span.from;
  while (doubt.replaced.first > room.segments.first &&
         goes_on_across(listener.hear(around(doubt.span.from)), doubt.span.from)) {
    const std::size_t before = doubt.replaced.first - 1;
    const Duration its_start = segments[before].start;
    if (its_start < room.span.from || its_start + kLongestRunOn < start) return;
    const Duration ahead = before == 0 ? Duration{} : segments[before - 1].end;
    doubt.replaced.first = before;
    doubt.span.from = std::min(std::max(room.span.from, ahead), its_start);
  }
}

/// Listens again to the doubt, taken out over the segments beside it whose words it heard:
/// Whisper may have ended a segment early, begun one late, or put a sentence on the speech of the
/// one after it, and only a decoding of both can tell which holds that speech. Where that is cut
/// in the middle of a saying, it is heard to the saying's end, and takes in the segments after it
/// whose words it heard there.
CoreResult<HeardAgain> heard_with_neighbours(Listener& listener, const Transcript& segments,
                                             Doubt& doubt, const Room& room) {
  HeardAgain heard;
  for (int widening = 0;; ++widening) {
    take_in_the_segments_it_begins_within(listener, segments, doubt, room);
    heard.take(TRY(listen_to(listener, doubt.span)));
    if (widening == kMostWidenings || !took_in_neighbours(heard.last, segments, doubt, room)) break;
  }
  if (const auto end = where_cut_saying_ends(listener, heard.last, doubt.span, room.span.to)) {
    doubt.span.to = *end;
    heard.take(TRY(listen_to(listener, doubt.span)));
    TRY(take_in_the_segment_it_runs_into(listener, segments, doubt, room, heard));
  }
  TRY(take_in_the_segment_that_ran_on(listener, segments, doubt, room, heard));
  return heard;
}

// What stays.

/// Where among `again` a text of the first decoding goes: before the first segment that starts
/// with it or later, and before those just ahead of that, starting within a fringe of it, which say
/// only words of `later`, the texts that the first decoding gave after it, for Whisper's times may
/// slide a little but its order does not; in the room between the segments there, within `span`.
struct Place {
  Transcript::iterator at;
  Stretch room;
};

Place place_among(Transcript& again, const TranscriptSegment& text,
                  std::span<const TranscriptSegment> later, Stretch span) {
  const auto says_later_words = [&](const TranscriptSegment& heard) {
    return heard.start + kFringe >= text.start && !words_of(heard.text).empty() &&
           std::ranges::any_of(later, [&](const TranscriptSegment& after) {
             return says_the_words_of(after.text, heard.text);
           });
  };
  auto at = std::ranges::lower_bound(again, text.start, {}, &TranscriptSegment::start);
  while (at != again.begin() && says_later_words(*std::prev(at))) --at;
  return {at,
          {at == again.begin() ? span.from : std::prev(at)->end,
           at == again.end() ? span.to : at->start}};
}

/// What `again` heard at the times of `segment`, and a sentence or two on either side, for
/// Whisper's times slide.
std::string heard_around(const Transcript& again, const TranscriptSegment& segment) {
  const auto ends_after_its_start = [&](const TranscriptSegment& other) {
    return other.end > segment.start;
  };
  const auto starts_before_its_end = [&](const TranscriptSegment& other) {
    return other.start < segment.end;
  };
  const auto first = std::ranges::find_if(again, ends_after_its_start) - again.begin();
  const auto last = std::ranges::find_if_not(again, starts_before_its_end) - again.begin();
  const auto around = static_cast<std::ptrdiff_t>(kNeighbours);
  const auto from = std::max<std::ptrdiff_t>(0, first - around);
  const auto to = std::min<std::ptrdiff_t>(std::ssize(again), std::max(first, last) + around);
  return text_of(std::span(again).subspan(from, to - from));
}

/// Whether `segment`, whose words listening again did not hear, has speech of its own in `room`:
/// the speech that the detector hears there, or the segment's own time there, which may hold a
/// talker too soft for it, holds its words said briskly; or where neither does, a decoding of the
/// room alone hears some of them. Where all the speech under its time was heard as other words and
/// the room is a pause, it has none: a loop's remnant, or a sentence whose times slid onto
/// another's, that Whisper wrote where it was not said.
CoreResult<bool> has_speech_of_its_own(Listener& listener, const TranscriptSegment& segment,
                                       Stretch room) {
  const std::string_view text = segment.text;
  if (room.to <= room.from) return false;
  const Duration own_time = std::min(room.to, segment.end) - std::max(room.from, segment.start);
  const Duration speech = speech_within(room, listener.hear(room));
  if (std::max(own_time, speech) >= briskest_speech_of(text)) return true;
  const Transcript heard = TRY(listener.decode_alone(room, Reading::whole_window));
  return says_some_of_the_words_of(text_of(heard), text);
}

/// How long two segments' times overlap.
Duration overlap_of(const TranscriptSegment& one, const TranscriptSegment& other) {
  return std::max(Duration{}, std::min(one.end, other.end) - std::max(one.start, other.start));
}

/// Which of `written`, if any, `heard` lies most under.
std::optional<std::size_t> lies_under(const TranscriptSegment& heard,
                                      std::span<const TranscriptSegment> written) {
  std::optional<std::size_t> under;
  Duration most{};
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (const Duration overlap = overlap_of(heard, written[i]); overlap > most) {
      most = overlap;
      under = i;
    }
  }
  return under;
}

/// Whether `sayings`, all that listening again heard under `written`, say its words and no others
/// nor more: the same words heard at the same time, each saying perhaps a little otherwise, and
/// but for a last word that a window may have cut off. Sayings that leave out its first word heard
/// it in the saying before them, where Whisper's times for it slid, and `written` would say it
/// twice.
bool heard_as_written(std::span<const TranscriptSegment> sayings,
                      const TranscriptSegment& written) {
  const std::string heard = text_of(sayings);
  const std::size_t heard_words = words_of(heard).size();
  const std::size_t written_words = words_of(written.text).size();
  return heard_words <= written_words && written_words <= heard_words + 1 &&
         !leaves_out_the_first_word_of(heard, written.text) &&
         says_the_words_of(heard, written.text) &&
         std::ranges::all_of(sayings, [&](const TranscriptSegment& saying) {
           return !says_other_words_than(written.text, saying.text);
         });
}

/// `heard` with each run of sayings heard as a segment of `written` was written in its place, at
/// their times: the first decoding, guided by the text before, wrote those words best. A run
/// parted by other sayings is not one that the segment holds.
Transcript as_first_written(Transcript heard, std::span<const TranscriptSegment> written) {
  std::vector<std::optional<std::size_t>> under;
  for (const TranscriptSegment& saying : heard) under.push_back(lies_under(saying, written));
  Transcript kept;
  for (std::size_t from = 0; from < heard.size();) {
    std::size_t to = from + 1;
    while (to < heard.size() && under[to] == under[from]) ++to;
    const std::span run = std::span(heard).subspan(from, to - from);
    const bool whole = under[from] && std::ranges::count(under, under[from]) ==
                                          static_cast<std::ptrdiff_t>(to - from);
    if (whole && heard_as_written(run, written[*under[from]])) {
      kept.push_back(fitted(written[*under[from]], run.front().start, run.back().end));
    } else {
      std::ranges::move(run, std::back_inserter(kept));
    }
    from = to;
  }
  return kept;
}

/// Whether each saying of `heard` begins about where a segment of `written` does: the first
/// decoding's times follow the speech.
bool begins_where_heard(std::span<const TranscriptSegment> written, const Transcript& heard) {
  return std::ranges::all_of(heard, [&](const TranscriptSegment& saying) {
    return std::ranges::any_of(written, [&](const TranscriptSegment& segment) {
      return segment.start + kFringe >= saying.start && saying.start + kFringe >= segment.start;
    });
  });
}

/// `segments` as one, their texts and timed words one after another.
TranscriptSegment as_one(std::span<const TranscriptSegment> segments) {
  TranscriptSegment one = segments.front();
  for (const TranscriptSegment& segment : segments.subspan(1)) {
    if (!segment.text.empty() && segment.text.front() != ' ') one.text += ' ';
    one.text += segment.text;
    std::ranges::copy(segment.words, std::back_inserter(one.words));
    one.end = std::max(one.end, segment.end);
  }
  return one;
}

/// The times that words `first` to `last` of `segment` take: their own, where Whisper timed them.
Stretch times_of_words(const TranscriptSegment& segment, std::size_t first, std::size_t last) {
  const std::span<const WordTiming> timed = timed_words_between(segment, first, last);
  if (timed.empty()) return {segment.start, segment.end};
  return {timed.front().start, timed.back().end};
}

/// The words of `written`, which `heard` says as well, parted where its sayings part them and at
/// their times: the first decoding wrote them best, guided by the text before, and listening again
/// heard where they were said. None where the text and the timed words do not match word for
/// word, or a saying would get none of them.
std::optional<Transcript> written_as_heard(std::span<const TranscriptSegment> written,
                                           const Transcript& heard) {
  const TranscriptSegment all = as_one(written);
  const std::size_t words = spaced_words(all.text).size();
  if (heard.empty() || !words_match(all)) return std::nullopt;
  Transcript parted;
  std::size_t at = 0;
  for (std::size_t i = 0; i < heard.size(); ++i) {
    const TranscriptSegment rest = words_between(all, at, words, {all.start, all.end});
    const std::size_t count =
        i + 1 == heard.size() ? words - at : first_words_heard_as(rest.text, heard[i].text);
    if (count == 0 || at + count > words || (i + 1 < heard.size() && at + count == words))
      return std::nullopt;
    const TranscriptSegment part =
        words_between(all, at, at + count, times_of_words(all, at, at + count));
    TranscriptSegment& placed = parted.emplace_back(part);
    move_segment_into(placed, heard[i].start, heard[i].end);
    at += count;
  }
  return parted;
}

/// What stays of a doubt's stretch: what listening again heard there last, and each text of the
/// first decoding there whose words it did not hear about where they were and that has speech of
/// its own, but for what went round in a loop. A text that a narrower decoding heard and the last
/// one says a little otherwise is not put back as well, for its times may have slid onto other
/// speech; one that the last one lost is, where its start places it among the words, its times
/// moved into the room there. Where the last heard the same words as the first decoding, those
/// stay, for the text before guided them; where it heard them at other times, or a segment of them
/// is in almost no time, they are parted where its sayings part them and put at their times.
CoreResult<Transcript> what_stays(Listener& listener, HeardAgain heard, const Transcript& segments,
                                  const Doubt& doubt, const std::set<std::size_t>& looping) {
  const auto [first, last] = doubt.replaced;
  const std::span replaced = std::span(segments).subspan(first, last - first);
  const bool loops = std::ranges::any_of(std::views::iota(first, last),
                                         [&](std::size_t i) { return looping.contains(i); });
  const Transcript last_decoding = heard.last;
  if (!replaced.empty() && !loops && hear_the_same(text_of(last_decoding), text_of(replaced))) {
    if (!begins_where_heard(replaced, last_decoding) ||
        std::ranges::any_of(replaced, in_almost_no_time)) {
      if (auto parted = written_as_heard(replaced, last_decoding)) return std::move(*parted);
    }
    return Transcript(replaced.begin(), replaced.end());
  }
  // The last decoding says the words about where they were, or says them a little otherwise
  // there where another heard them.
  const auto heard_again = [&](const TranscriptSegment& segment) {
    const std::string around = heard_around(last_decoding, segment);
    return says_the_words_of(around, segment.text) ||
           (says_the_words_of(heard.every_word, segment.text) &&
            !says_other_words_than(around, segment.text));
  };
  Transcript kept = as_first_written(std::move(heard.last), replaced);
  for (std::size_t i = first; i < last; ++i) {
    const TranscriptSegment& segment = segments[i];
    if (looping.contains(i) || heard_again(segment)) continue;
    const Place place = place_among(kept, segment, replaced.subspan(i + 1 - first), doubt.span);
    if (!TRY(has_speech_of_its_own(listener, segment, place.room))) continue;
    kept.insert(place.at, fitted(segment, place.room.from, place.room.to));
  }
  return kept;
}

/// The segments of the loops.
std::set<std::size_t> in_loops(const Transcript& segments) {
  std::set<std::size_t> looping;
  for (const auto [first, last] : looping_runs(segments)) {
    for (std::size_t i = first; i < last; ++i) looping.insert(i);
  }
  return looping;
}

/// `segments` one after another in their order, each that starts inside the one before moved to
/// its end: what was heard again may reach over speech that a segment after it was given. A moved
/// segment lasts as long as it did, up to where the next one starts, and at least to its end.
void one_after_another(Transcript& segments) {
  for (std::size_t i = 1; i < segments.size(); ++i) {
    TranscriptSegment& segment = segments[i];
    const Duration from = segments[i - 1].end;
    if (segment.start >= from) continue;
    Duration until = from + (segment.end - segment.start);
    if (i + 1 < segments.size() && segments[i + 1].start > from)
      until = std::min(until, segments[i + 1].start);
    until = std::max(until, segment.end);
    segment = fitted(std::move(segment), from, until);
  }
}

}  // namespace

Transcript spliced(Transcript segments, std::vector<Mend> mends) {
  std::ranges::sort(mends, {}, [](const Mend& mend) {
    return std::pair(mend.replaced.first, mend.replaced.last);
  });
  Transcript mended;
  std::size_t next = 0;
  for (Mend& mend : mends) {
    std::ranges::move(std::span(segments).subspan(next, mend.replaced.first - next),
                      std::back_inserter(mended));
    append(mended, std::move(mend.kept));
    next = mend.replaced.last;
  }
  std::ranges::move(std::span(segments).subspan(next), std::back_inserter(mended));
  one_after_another(mended);
  return mended;
}

namespace {

/// Whether a mend replaces segment `index`.
bool mended(std::span<const Mend> mends, std::size_t index) {
  return std::ranges::any_of(mends, [&](const Mend& mend) {
    return mend.replaced.first <= index && index < mend.replaced.last;
  });
}

/// What stays of each of `doubts` in `segments`, once heard again with its neighbours: each doubt
/// grows within the room that those beside it leave. As many as were heard before `cancelled`.
CoreResult<std::vector<Mend>> heard_again(Listener& listener, const Transcript& segments,
                                          std::vector<Doubt>& doubts, Duration length,
                                          const std::function<bool()>& cancelled) {
  const std::set<std::size_t> looping = in_loops(segments);
  std::vector<Mend> mends;
  for (std::size_t i = 0; i < doubts.size() && !cancelled(); ++i) {
    const Room room = room_for(doubts, i, segments.size(), length);
    HeardAgain heard = TRY(heard_with_neighbours(listener, segments, doubts[i], room));
    mends.push_back({doubts[i].replaced,
                     TRY(what_stays(listener, std::move(heard), segments, doubts[i], looping))});
  }
  return mends;
}

/// `looked`, heard again with its neighbours wherever it writes one text twice over one saying: the
/// first decoding's times slid there by a sentence, so that a text was spliced beside the one that
/// Whisper had written over its speech, and the sentences before may have been written early.
CoreResult<Transcript> heard_again_where_written_twice(Listener& listener, Transcript looked,
                                                       Duration length, const HearSpeech& hear,
                                                       const std::function<bool()>& cancelled) {
  std::vector<Doubt> doubts;
  for (const SegmentRun run : joined(written_twice_over_one_saying(looked, hear)))
    doubts.push_back(doubt_over(looked, run, length));
  if (doubts.empty()) return looked;
  std::vector<Mend> mends = TRY(heard_again(listener, looked, doubts, length, cancelled));
  return spliced(std::move(looked), std::move(mends));
}

}  // namespace

CoreResult<Transcript> look_again(OfflineEngine& engine, SampleView samples,
                                  const TranscribeOptions& options, Transcript segments,
                                  const HearSpeech& hear_afresh) {
  if (!options.timestamps || !engine.carries_context()) return segments;
  // What is heard again, once something has changed, is mostly what was heard before.
  const HearSpeech hear = remembering(hear_afresh);
  const Duration length = samples_to_duration(samples.size());
  const Overfull overfull = overfull_segments(segments, length, hear);
  std::vector<Doubt> doubts = doubts_in(segments, length, overfull.skipping, hear);
  take_in_audible_speech(doubts, segments, samples);
  Listener listener(engine, samples, options, hear);
  const std::function<bool()> cancelled = [&] { return options.cancelled && options.cancelled(); };
  std::vector<Mend> mends = TRY(heard_again(listener, segments, doubts, length, cancelled));
  if (cancelled()) return segments;
  // A segment that a doubt took in was heard again with the speech around it.
  for (const GoingOn& going_on : overfull.going_on) {
    if (cancelled()) return segments;
    const std::size_t index = going_on.index;
    if (mended(mends, index)) continue;
    const bool next_is_free = index + 1 < segments.size() && !mended(mends, index + 1);
    mends.push_back(TRY(parted_after_its_words(listener, segments, going_on, next_is_free)));
  }
  const std::size_t mend_count = mends.size();
  Transcript parted = TRY(parted_between_sayings(
      listener, spliced(std::move(segments), std::move(mends)), length, hear));
  Transcript begun = TRY(begun_with_their_speech(listener, std::move(parted), length, hear));
  Transcript looked =
      TRY(heard_again_where_written_twice(listener, std::move(begun), length, hear, cancelled));
  kAppLog.info("second look: {} doubts, {} windows decoded again, {:.1f} s of {:.1f} s", mend_count,
               listener.windows(), to_seconds(listener.listened()), to_seconds(length));
  return looked;
}

std::vector<HeardSpeech> heard_in_gated_speech(const GatedSpeech& gated) {
  std::vector<HeardSpeech> heard;
  for (std::size_t i = 0; i < gated.spans.size() && i < gated.heard.size(); ++i) {
    const pipeline::GatedSpan& span = gated.spans[i];
    const auto moved = [&](Duration time) {
      return span.gated_start + std::clamp(time - span.recording_start, Duration{}, span.length);
    };
    heard.push_back({moved(gated.heard[i].begin), moved(gated.heard[i].end)});
  }
  return heard;
}

}  // namespace dorsk::file_transcription
