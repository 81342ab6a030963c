#include "file_transcription/second_look.h"

#include <algorithm>
#include <array>
#include <map>
#include <ranges>
#include <set>
#include <tuple>

#include "dorsk/base/log.h"
#include "dorsk/base/text.h"
#include "dorsk/core/signal_level.h"
#include "file_transcription/loops.h"
#include "file_transcription/spoken_words.h"
#include "file_transcription/windows.h"

// Whisper decodes a long recording window by window, each prompted with the text before it.
// Three faults follow, and each shows in what it gives. Its last timestamp in a window may jump
// over quieter speech, which then has no segment. A segment's times may stretch over more speech
// than its words, as where a reply or a sentence said twice is written once. And a sentence may
// come back as the prompt of the next window, and the next, so that it repeats over other speech.
//
// The second look, from the top: `doubts_in` finds where the first decoding may have gone wrong;
// `listen_to` decodes each on its own, and what that leaves in doubt saying by saying;
// `heard_with_neighbours` takes in the segments before a doubt that begins in the middle of
// speech, and those beside it whose words it heard again, since their times may have slid, hears a
// saying cut at the doubt's end to its end, and takes in the segment it runs into and the one
// before that Whisper ran on with the doubt's first words, or wrote them on early; `what_stays`
// keeps what was heard, and the texts of the first decoding that listening again did not hear about
// where they were, where they have speech of their own; `parted_after_its_words` parts a segment
// under which speech goes on after a pause, or begins the next one there where that speech says
// its first words; `spliced` puts it all together, each segment after the one before;
// `parted_between_sayings` parts a segment that holds the words of sayings on either side of a
// pause, keeps a saying heard between them that Whisper did not write there, and hears the segment
// before again where Whisper wrote that saying early; and last, `begun_with_their_speech` begins
// each segment that begins in a pause where its speech does.

namespace dorsk::file_transcription {
namespace {

/// Whisper's times are a little off, and the detector hears a word's fading end as speech, so
/// what it hears next to a segment may belong to that segment.
constexpr Duration kFringe = 500ms;
/// Long enough to be speech that no segment has, beyond the fringes.
constexpr Duration kShortestMissed = 600ms;
/// The detector hears a saying begin about this much after its first sounds.
constexpr Duration kLateOnset = 400ms;
/// Kept around speech without a segment, as the speech gate keeps: the detector starts late.
constexpr Duration kBeforeMissed = 800ms;
constexpr Duration kAfterMissed = 400ms;
/// A pause this long parts two sayings; a breath within a sentence is shorter.
constexpr Duration kPauseBetweenSayings = 800ms;
/// The shortest pause at which the detector parts speech.
constexpr Duration kShortestPause = 300ms;
/// As much speech as the shortest word takes.
constexpr Duration kShortestWord = 200ms;
/// The segments on either side of a doubt whose words listening again may hear: Whisper's times
/// may slide by a sentence or two.
constexpr std::size_t kNeighbours = 2;
/// More words than a reply, or the edge of a saying that a decoding alone heard beside another.
constexpr std::size_t kSeveralWords = 3;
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

/// What stays in place of some segments of the first decoding.
struct Mend {
  SegmentRun replaced;
  Transcript kept;
};

/// The texts of `segments`, a space between each: their words stay apart.
std::string text_of(std::span<const TranscriptSegment> segments) {
  std::string text;
  for (const TranscriptSegment& segment : segments) text += " " + segment.text;
  return text;
}

Duration middle_of(Stretch stretch) { return stretch.from + (stretch.to - stretch.from) / 2; }

void append(Transcript& to, Transcript more) { std::ranges::move(more, std::back_inserter(to)); }

// Where to listen again.

/// Whether the detector hears under `segment` more speech than its words take said slowly, and
/// `beyond` more: the decoding jumped over the rest. By default the rest must be long enough to
/// be a saying beyond the segment's fringes.
bool holds_more_speech_than_its_words(const TranscriptSegment& segment,
                                      std::span<const HeardSpeech> heard,
                                      Duration beyond = 2 * kFringe + kShortestMissed) {
  return speech_within({segment.start, segment.end}, heard) >=
         slowest_speech_of(segment.text) + beyond;
}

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

/// The longest pause under `segment` that the detector hears where the speech before it could
/// already hold all its words, and a word's worth of the segment's own speech follows: a reply,
/// or the sentence said again, may be written once with it. Two sayings are parted by a longer
/// pause than a breath within one.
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

/// Whether a segment lasts long enough that its words may not fill it: only then does the
/// detector listen under it.
bool lasts_beyond_its_words(const TranscriptSegment& segment) {
  return segment.end - segment.start >=
         briskest_speech_of(segment.text) + kShortestPause + kShortestWord;
}

/// What may have been said after a pause under a segment.
enum class After : std::uint8_t {
  /// More than its words, which the speech before could already hold: a reply, the sentence said
  /// again, or its last words.
  more_than_its_words,
  /// The next segment's words, which the speech runs on into, and perhaps its own last ones.
  the_next_ones_words,
};

/// A segment under which speech goes on after a pause, and what may have been said there.
struct GoingOn {
  std::size_t index;
  Stretch pause;
  /// How much speech the detector hears under the segment before the pause.
  Duration speech_before;
  After after = After::more_than_its_words;
};

/// The `index`th segment, `segment`, going on after `pause`, as `heard` says.
GoingOn going_on_after(const TranscriptSegment& segment, std::size_t index, Stretch pause,
                       std::span<const HeardSpeech> heard, After after) {
  return {index, pause, speech_within({segment.start, pause.from}, heard), after};
}

/// The segments whose words may not fill them: by how much speech the detector hears under each,
/// and where.
struct Overfull {
  /// Those under which it hears far more speech than their words take: decoding skipped some.
  std::vector<SegmentRun> skipping;
  /// Those under which speech goes on after a pause beyond their words.
  std::vector<GoingOn> going_on;
};

/// Where the speech under `segment`, the `index`th, goes on after a pause beyond its words, if it
/// does.
std::optional<GoingOn> going_on_under(const TranscriptSegment& segment, std::size_t index,
                                      std::span<const HeardSpeech> heard) {
  if (!lasts_beyond_its_words(segment)) return std::nullopt;
  const auto pause = pause_after_its_words(segment, heard);
  if (!pause) return std::nullopt;
  return going_on_after(segment, index, *pause, heard, After::more_than_its_words);
}

/// Whether `word`, as Whisper wrote it with its marks, and those it wrote apart, ends a sentence.
bool ends_a_sentence(std::string_view word) {
  static constexpr std::array<std::string_view, 7> kClosing{"\"", "'", ")", "”", "’", "»", " "};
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

/// Where the detector listens under the `index`th of `segments` of a recording `length` long: on
/// beyond its end, to hear where its last speech ends.
Stretch heard_under(const Transcript& segments, std::size_t index, Duration length) {
  const Duration next_start = index + 1 < segments.size() ? segments[index + 1].start : length;
  return {segments[index].start, std::min(length, next_start + 2 * kFringe)};
}

/// `segments` of a recording `length` long.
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

/// The speech that the detector hears in `gap`, beyond the fringes of the segments around it,
/// from the first piece that reaches beyond them to the last; none where too little does.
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

/// The runs from a sentence to the same words written again a segment or two later: Whisper may
/// write a sentence of the text that prompts it early, over another sentence's speech, and again
/// where it was said. A sentence said twice in a row, a segment each time, is heard as it was.
std::vector<SegmentRun> written_again_soon(const Transcript& segments) {
  constexpr std::size_t kMostBetween = 2;
  // Fewer words, such as a reply, come back often in a conversation.
  constexpr std::size_t kFewestWords = 4;
  std::vector<SegmentRun> runs;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (words_of(segments[i].text).size() < kFewestWords) continue;
    for (std::size_t again = i + 2; again < segments.size() && again <= i + 1 + kMostBetween;
         ++again) {
      if (hear_the_same(segments[i].text, segments[again].text)) runs.push_back({i, again + 1});
    }
  }
  return runs;
}

/// Where to listen again, in time order and apart from one another: over each loop, each run of
/// overfull segments and each sentence written again soon, as far as the segments around it; and
/// around speech in a pause between segments. A recording `length` long; segments in time order.
std::vector<Doubt> doubts_in(const Transcript& segments, Duration length,
                             std::span<const SegmentRun> skipping, const HearSpeech& hear) {
  std::vector<SegmentRun> runs = looping_runs(segments);
  std::ranges::copy(skipping, std::back_inserter(runs));
  std::ranges::copy(written_again_soon(segments), std::back_inserter(runs));
  const std::vector<SegmentRun> garbled = joined(std::move(runs));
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

// Listening again.

/// Whether `segment` says again what `before` said, perhaps after a word or two of its own ("I
/// have seen but the worst of her." after "seen but the worst of her."), in less time than its
/// words take said briskly: Whisper repeating itself, not a second saying.
bool echoes(const TranscriptSegment& segment, const TranscriptSegment& before) {
  return (hear_the_same(segment.text, before.text) ||
          holds_among_its_last_words(segment.text, before.text)) &&
         segment.end - segment.start < briskest_speech_of(segment.text);
}

/// Leaves out of a decoding alone, without the text before to guide it, what Whisper may make of
/// a cut-off word: nothing, a text that goes round within itself, or the text before said again.
void drop_what_goes_round(Transcript& heard) {
  Transcript kept;
  for (TranscriptSegment& segment : heard) {
    if (words_of(segment.text).empty() || goes_round(segment.text) ||
        (!kept.empty() && echoes(segment, kept.back())))
      continue;
    kept.push_back(std::move(segment));
  }
  heard = std::move(kept);
}

/// Whether the words of `heard` take longer said briskly than the whole `window` they were heard
/// in: nobody said them there. Over a second or so of speech, Whisper alone may make up a sentence.
bool says_more_than_it_holds(const Transcript& heard, Duration window) {
  return briskest_speech_of(text_of(heard)) > window;
}

/// How a listener reads a window. A whole window, as the model learned to hear, hears speech that
/// the first decoding lost, such as a quieter talker, better than its audio alone does, so a doubt
/// is heard in whole windows. Its audio alone costs the encoder far less, and is enough to tell
/// whether the speech after a pause says a segment's own words.
enum class Reading : std::uint8_t { whole_window, only_the_audio };

/// Decodes stretches of the recording alone, window by window, each window once, and hears them.
/// A window ends where an earlier one did wherever it can: a stretch heard again with more around
/// it then decodes only what it gained.
class Listener {
 public:
  Listener(OfflineEngine& engine, SampleView samples, const TranscribeOptions& options,
           const HearSpeech& hear)
      : engine_(engine), samples_(samples), options_(alone(options)), hear_(hear) {}

  std::vector<HeardSpeech> hear(Stretch stretch) const { return hear_one(hear_, stretch); }

  /// Each window of `piece` by itself, without prompt or carried context, read as `reading` says.
  CoreResult<Transcript> decode_alone(Stretch piece, Reading reading) {
    const std::size_t begin = std::min(duration_to_samples(piece.from), samples_.size());
    const std::size_t end =
        std::clamp<std::size_t>(duration_to_samples(piece.to), begin, samples_.size());
    Transcript segments;
    for (std::size_t at = begin; at < end;) {
      const std::size_t until = window_end(at, end);
      append(segments, TRY(decode_window({at, until}, reading)));
      at = until;
    }
    return segments;
  }

  /// Where to part the speech on either side of `pause`: where an earlier piece was parted within
  /// it, and else in its middle. The detector hears a pause a little otherwise in each stretch,
  /// so the same sayings heard again are then the windows decoded before.
  Duration cut_in(Stretch pause) {
    if (const auto known = parted_at_.lower_bound(pause.from);
        known != parted_at_.end() && *known <= pause.to)
      return *known;
    return *parted_at_.insert(middle_of(pause)).first;
  }

  /// How many windows it decoded, and how long they are together.
  std::size_t windows() const { return decoded_.size(); }
  Duration listened() const { return listened_; }

 private:
  static TranscribeOptions alone(TranscribeOptions options) {
    options.prompt.clear();
    options.carry_context = false;
    options.progress = nullptr;
    options.text_within_its_length = true;
    return options;
  }

  /// Where the window from sample `at` of a piece that ends at `end` ends: at the farthest cut of
  /// an earlier window within its reach, unless that leaves it short; else in the last pause that
  /// the detector hears in its second half, so that each saying is heard whole in one window; and
  /// else at the quietest moment near its longest. Cut in the middle of a saying, Whisper may make
  /// up the end of one window and give the next one's first words the times of later speech.
  std::size_t window_end(std::size_t at, std::size_t end) {
    constexpr std::size_t kShortestReused = 5 * kSpeechRate;
    const auto beyond = cuts_.upper_bound(std::min(end, at + kLongestFileWindow));
    if (beyond != cuts_.begin() && *std::prev(beyond) >= at + kShortestReused)
      return *std::prev(beyond);
    if (end - at <= kLongestFileWindow) return end;
    std::size_t until = at + first_window_size(samples_.subspan(at, end - at));
    if (const auto pause = pause_to_end_in(at)) until = duration_to_samples(*pause);
    cuts_.insert(until);
    return until;
  }

  /// Where to end a window that starts at sample `at` and cannot hold all that is left: in the
  /// last pause between sayings that the detector hears in its second half, or else in the last
  /// pause at which it parts speech there.
  std::optional<Duration> pause_to_end_in(std::size_t at) {
    const Duration from = samples_to_duration(at);
    const Duration limit = samples_to_duration(at + kLongestFileWindow);
    const Duration earliest = from + (limit - from) / 2;
    const Stretch reach{from, limit + kPauseBetweenSayings};
    const std::vector<HeardSpeech> heard = hear(reach);
    for (const Duration shortest : {kPauseBetweenSayings, kShortestPause}) {
      std::optional<Stretch> last;
      for (const Stretch pause : pauses_within(reach, heard, shortest)) {
        if (middle_of(pause) >= earliest && middle_of(pause) <= limit) last = pause;
      }
      if (last) return std::min(cut_in(*last), limit);
    }
    return std::nullopt;
  }

  CoreResult<Transcript> decode_window(SampleRange window, Reading reading) {
    const auto [begin, end] = window;
    const auto key = std::tuple(begin, end, reading);
    if (const auto known = decoded_.find(key); known != decoded_.end()) return known->second;
    const Duration from = samples_to_duration(begin);
    const Duration to = samples_to_duration(end);
    TranscribeOptions options = options_;
    options.only_the_audio = reading == Reading::only_the_audio;
    options.speech_ends = [this, from, to] { return last_speech_ends(hear_, from, to); };
    Transcript heard =
        TRY(engine_.transcribe_long(samples_.subspan(begin, end - begin), kSpeechRate, options));
    drop_what_goes_round(heard);
    // Read alone, a second or so of speech may come out as a made-up sentence. That reading
    // only checks a segment of the first decoding, which then stays as it was.
    if (reading == Reading::only_the_audio && says_more_than_it_holds(heard, to - from))
      heard.clear();
    for (TranscriptSegment& segment : heard) shift_segment(segment, from);
    listened_ += to - from;
    return decoded_.emplace(key, std::move(heard)).first->second;
  }

  OfflineEngine& engine_;
  SampleView samples_;
  TranscribeOptions options_;
  const HearSpeech& hear_;
  std::map<std::tuple<std::size_t, std::size_t, Reading>, Transcript> decoded_;
  std::set<std::size_t> cuts_;    ///< Where windows ended at a quiet moment, in samples.
  std::set<Duration> parted_at_;  ///< Where pieces were parted in a pause.
  Duration listened_{};
};

/// `span` cut in each pause of at least `pause` that the detector hears in it.
std::vector<Stretch> pieces_of(Listener& listener, Stretch span, std::span<const HeardSpeech> heard,
                               Duration pause) {
  std::vector<Stretch> pieces{span};
  for (const Stretch between : pauses_within(span, heard, pause)) {
    const Duration cut = listener.cut_in(between);
    pieces.back().to = cut;
    pieces.push_back({cut, span.to});
  }
  return pieces;
}

// A segment whose speech goes on after its words.

/// `segment` where it is if that lies between `from` and `until`, and else moved there, its
/// words in their order, squeezed into the room there is.
TranscriptSegment fitted(TranscriptSegment segment, Duration from, Duration until) {
  until = std::max(until, from);
  if (segment.start >= from && segment.end <= until) return segment;
  const Duration length = segment.end - segment.start;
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

/// How many of the last words of `segment` `heard`, the speech after the pause heard alone, says,
/// where the speech before the pause is no more than the rest of them take said slowly: its words
/// went on over it.
std::optional<std::size_t> its_last_words_in(const TranscriptSegment& segment,
                                             const GoingOn& going_on, std::string_view heard) {
  const auto before = words_before_ending(segment.text, heard);
  if (!before || going_on.speech_before > slowest_speech_of(*before)) return std::nullopt;
  return last_words_heard_as(segment.text, heard);
}

/// How many words `heard` has, where `segment` ends with them as they stand, fewer than all of its
/// own, and the speech before the pause is no more than the rest of them take said slowly:
/// however few, heard alone after the pause they are no chance.
std::optional<std::size_t> its_last_words_as_they_stand(const TranscriptSegment& segment,
                                                        const GoingOn& going_on,
                                                        std::string_view heard) {
  const std::vector<NormalizedText> words = words_of(segment.text);
  const std::vector<NormalizedText> last = words_of(heard);
  if (last.empty() || last.size() >= words.size() ||
      !std::ranges::equal(last, std::span(words).last(last.size())))
    return std::nullopt;
  const std::span rest = std::span(words).first(words.size() - last.size());
  if (going_on.speech_before > slowest_speech_of(rest)) return std::nullopt;
  return last.size();
}

/// The texts of `heard` that say other words than `segment`.
Transcript unsaid_by(const TranscriptSegment& segment, const Transcript& heard) {
  Transcript unsaid;
  std::ranges::copy_if(heard, std::back_inserter(unsaid), [&](const TranscriptSegment& other) {
    return says_other_words_than(segment.text, other.text);
  });
  return unsaid;
}

/// The speech under `segment` after the middle of its pause, heard alone on its own audio.
CoreResult<Transcript> heard_after_the_pause(Listener& listener, const TranscriptSegment& segment,
                                             const GoingOn& going_on) {
  return listener.decode_alone({middle_of(going_on.pause), segment.end}, Reading::only_the_audio);
}

/// Whether `after`, the speech after the pause heard alone, says nothing or only the last words
/// of `segment`: those took all its speech.
bool says_only_its_last_words(const TranscriptSegment& segment, const GoingOn& going_on,
                              const Transcript& after) {
  return after.empty() || (unsaid_by(segment, after).empty() &&
                           its_last_words_in(segment, going_on, text_of(after)));
}

/// Where each word begins among `pieces`, a text split at white space. Whisper may write a mark
/// apart, such as a closing quote: a piece without a word goes with the word before it, or with
/// the first.
std::vector<std::size_t> word_starts(std::span<const std::string_view> pieces) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (!words_of(pieces[i]).empty()) starts.push_back(starts.empty() ? 0 : i);
  }
  return starts;
}

/// The words of `text` split at white space, each with the white space before it and the marks
/// that Whisper wrote apart after it.
std::vector<std::string_view> spaced_words(std::string_view text) {
  std::vector<std::string_view> pieces;
  for (std::size_t at = 0, word = text.find_first_not_of(' '); word != std::string_view::npos;
       word = text.find_first_not_of(' ', at)) {
    const std::size_t end = std::min(text.find(' ', word), text.size());
    pieces.push_back(text.substr(at, end - at));
    at = end;
  }
  const std::vector<std::size_t> starts = word_starts(pieces);
  std::vector<std::string_view> words;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const char* from = pieces[starts[k]].data();
    const char* to = k + 1 < starts.size() ? pieces[starts[k + 1]].data()
                                           : pieces.back().data() + pieces.back().size();
    words.emplace_back(from, static_cast<std::size_t>(to - from));
  }
  return words;
}

/// Where each word of `segment`, as `spaced_words` gives them, begins among its timed words.
std::vector<std::size_t> timed_word_starts(const TranscriptSegment& segment) {
  std::vector<std::string_view> pieces;
  for (const WordTiming& word : segment.words) pieces.emplace_back(word.text);
  return word_starts(pieces);
}

/// Whether the text of `segment`, its words and its timed words match word for word: only then
/// do its words tell where to part it.
bool words_match(const TranscriptSegment& segment) {
  const std::size_t words = spaced_words(segment.text).size();
  return words == words_of(segment.text).size() &&
         (segment.words.empty() || timed_word_starts(segment).size() == words);
}

/// The timed words of `segment`'s words from its `first` to its `last`, whose words match.
std::span<const WordTiming> timed_words_between(const TranscriptSegment& segment, std::size_t first,
                                                std::size_t last) {
  const std::vector<std::size_t> starts = timed_word_starts(segment);
  const auto start_of = [&](std::size_t word) {
    return word < starts.size() ? starts[word] : segment.words.size();
  };
  return std::span(segment.words).subspan(start_of(first), start_of(last) - start_of(first));
}

/// The words of `segment`, whose words match, from its `first` to its `last`, between two times.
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
    word.end = std::clamp(word.end, word.start, piece.end);
  }
  return piece;
}

/// `segment` parted at `pause` before its last `count` words, which were said after it. Where its
/// text, its words and its timed words do not match word for word, nothing tells where to part
/// it, and it stays.
Transcript parted_before_its_last(const TranscriptSegment& segment, std::size_t count,
                                  Stretch pause) {
  const std::size_t words = spaced_words(segment.text).size();
  if (count == 0 || count >= words || !words_match(segment)) return {segment};
  const Duration cut = std::clamp(middle_of(pause), segment.start, segment.end);
  return {words_between(segment, 0, words - count, {segment.start, std::min(pause.from, cut)}),
          words_between(segment, words - count, words, {cut, segment.end})};
}

/// Whether the speech from `cut` on is where the words of `next` begin, before Whisper's time for
/// them: heard alone up to the end of `next`, it begins with its words, and none of its own.
CoreResult<bool> begins_the_next(Listener& listener, Duration cut, const TranscriptSegment& next) {
  const Transcript joined = TRY(listener.decode_alone({cut, next.end}, Reading::only_the_audio));
  return begins_with_the_words_of(text_of(joined), next.text);
}

/// Whether `before`, the speech before a pause heard alone, says all the words of `segment`, to
/// its last, or all but the first of several, which Whisper may hear only with the text before to
/// guide it. Nearly the same letters are not enough: a side that left out the segment's last words
/// may have heard others a few letters longer.
bool says_all_before(const Transcript& before, const TranscriptSegment& segment) {
  const std::string text = text_of(before);
  if (!end_alike(text, segment.text)) return false;
  if (hear_the_same(text, segment.text)) return true;
  const std::vector<std::string_view> words = spaced_words(segment.text);
  if (words.size() < kSeveralWords) return false;
  std::string but_the_first;
  for (const std::string_view word : std::span(words).subspan(1)) but_the_first += word;
  return hear_the_same(text, but_the_first);
}

/// Whether `after`, the speech after a pause heard alone, says all the words of `segment`, from
/// its first.
bool says_all_after(const Transcript& after, const TranscriptSegment& segment) {
  const std::string text = text_of(after);
  return hear_the_same(text, segment.text) && begin_alike(text, segment.text);
}

/// Whether `heard`, decoded alone beside the speech of `segment`, is a saying of its own: several
/// words, and others than the segment's. A word or two heard alone at a segment's edge may be the
/// end of the saying before it, or made up.
bool another_saying_than(const TranscriptSegment& segment, std::string_view heard) {
  return words_of(heard).size() >= kSeveralWords && says_other_words_than(segment.text, heard);
}

/// Whether `after`, the speech after a pause heard alone, begins with the words of `segment` and
/// says no others, and `before`, the speech before the pause, is another saying: one that Whisper
/// did not write, under the segment's first times. Alone, the speech after may leave out the
/// segment's last words, where Whisper's times for it end before those do.
bool said_after_another_saying(const Transcript& before, const Transcript& after,
                               const TranscriptSegment& segment) {
  const std::string heard_after = text_of(after);
  return begins_with_the_words_of(heard_after, segment.text) &&
         !says_other_words_than(segment.text, heard_after) &&
         another_saying_than(segment, text_of(before));
}

/// Whether `before`, the speech before a pause heard alone, says nearly the letters of `segment`,
/// and `after`, the speech after it, is another saying: one that Whisper did not write, stretching
/// the segment over it. Whisper may have written the segment's last words otherwise than they are
/// heard alone, so they need not be alike.
bool said_before_another_saying(const Transcript& before, const Transcript& after,
                                const TranscriptSegment& segment) {
  return hear_the_same(text_of(before), segment.text) &&
         another_saying_than(segment, text_of(after));
}

/// What `heard` says before the words of `next`, which it ends with, taken word by word as the
/// last words are; none where it ends otherwise.
std::optional<std::string> said_before(const Transcript& heard, const TranscriptSegment& next) {
  const std::string text = text_of(heard);
  if (!words_before_ending(text, next.text)) return std::nullopt;
  const std::vector<NormalizedText> words = words_of(text);
  const std::size_t theirs = last_words_heard_as(text, next.text);
  if (theirs >= words.size()) return std::nullopt;
  std::string said;
  for (const NormalizedText& word : std::span(words).first(words.size() - theirs))
    said += " " + to_utf8(word);
  return said;
}

/// What stays of `segment`, whose speech after its pause runs on into `next`. That speech is heard
/// alone to the end of `next`; where it says the segment's last words before those of `next`,
/// they were said there, and the segment is parted before them. Otherwise it stays.
CoreResult<Transcript> parted_before_what_runs_into(Listener& listener,
                                                    const TranscriptSegment& segment,
                                                    const GoingOn& going_on,
                                                    const TranscriptSegment& next) {
  const Transcript heard =
      TRY(listener.decode_alone({middle_of(going_on.pause), next.end}, Reading::only_the_audio));
  const std::optional<std::string> first = said_before(heard, next);
  if (!first) return Transcript{segment};
  auto count = its_last_words_in(segment, going_on, *first);
  if (!count) count = its_last_words_as_they_stand(segment, going_on, *first);
  if (!count) return Transcript{segment};
  Transcript parted = parted_before_its_last(segment, *count, going_on.pause);
  // Said after a pause that lasts beyond the segment's end, they go where their speech begins,
  // for as long as they take said slowly, up to the next segment.
  if (parted.size() == 2 && going_on.pause.to > segment.end) {
    TranscriptSegment& last = parted.back();
    const Duration begins =
        std::max(going_on.pause.from, saturating_sub(going_on.pause.to, kLateOnset));
    move_segment_into(last, begins,
                      std::clamp(next.start, begins, begins + slowest_speech_of(last.text)));
  }
  return parted;
}

/// `segment` ended before `pause` and `next` begun with the speech after it, which says the first
/// words of `next`: Whisper stretched `segment` over them and stamped `next` late.
Transcript next_begun_after_the_pause(TranscriptSegment segment, TranscriptSegment next,
                                      Stretch pause) {
  move_segment_into(segment, segment.start, std::max(segment.start, pause.from));
  const Duration begins = std::max(pause.from, saturating_sub(pause.to, kLateOnset));
  if (begins < next.start) move_segment_into(next, begins, next.end);
  return {std::move(segment), std::move(next)};
}

/// What stays of the segment whose speech goes on after a pause, as `going_on` tells, among
/// `segments`; and of the next one too where `next_is_free`, no other mend replacing it. Where
/// that speech runs on into the next segment, it is heard with that one's words. Otherwise the
/// speech after the pause is heard alone first, for it is mostly the shorter: where it says only
/// the segment's last words, those took all its speech after the pause, and it is parted there;
/// where it says other words with which the next segment begins, they are that one's, and the
/// next begins there. Otherwise the speech before the pause is heard alone too, and the segment's
/// words stay on the side that says all of them; before the pause where the speech there says
/// nearly their letters and the speech after is another saying; or after it where the speech there
/// begins with them and the speech before says other words. The other side keeps what was heard
/// there. Where neither does, its words go on over the pause, and it stays: alone, a model may hear
/// the rest of a sentence as other words, or make some up.
CoreResult<Mend> parted_after_its_words(Listener& listener, const Transcript& segments,
                                        const GoingOn& going_on, bool next_is_free) {
  const std::size_t index = going_on.index;
  const TranscriptSegment& segment = segments[index];
  const TranscriptSegment* next = index + 1 < segments.size() ? &segments[index + 1] : nullptr;
  const auto its_own = [&](Transcript kept) { return Mend{{index, index + 1}, std::move(kept)}; };
  if (going_on.after == After::the_next_ones_words)
    return its_own(TRY(parted_before_what_runs_into(listener, segment, going_on, *next)));
  const Duration cut = middle_of(going_on.pause);
  Transcript after = TRY(heard_after_the_pause(listener, segment, going_on));
  if (says_only_its_last_words(segment, going_on, after)) {
    if (after.empty()) return its_own({segment});
    return its_own(parted_before_its_last(
        segment, *its_last_words_in(segment, going_on, text_of(after)), going_on.pause));
  }
  if (next && !unsaid_by(segment, after).empty() && TRY(begins_the_next(listener, cut, *next))) {
    if (!next_is_free) return its_own({segment});
    return Mend{{index, index + 2}, next_begun_after_the_pause(segment, *next, going_on.pause)};
  }
  Transcript before = TRY(listener.decode_alone({segment.start, cut}, Reading::only_the_audio));
  Transcript kept;
  if (says_all_before(before, segment) || said_before_another_saying(before, after, segment)) {
    kept.push_back(fitted(segment, segment.start, going_on.pause.from));
    append(kept, std::move(after));
  } else if (says_all_after(after, segment) || said_after_another_saying(before, after, segment)) {
    kept = std::move(before);
    kept.push_back(fitted(segment, going_on.pause.to, segment.end));
  } else {
    kept.push_back(segment);
  }
  return its_own(std::move(kept));
}

// A segment that holds the words of sayings on either side of a pause.

/// The pauses between two sayings under `segment`, each with a word's worth of speech on either
/// side, after Whisper's times begin its first word: the words before one may end the saying
/// before, or be a saying of their own written with the next. Whisper may time the first word on
/// over the pause after it ("Anon." to where "What has happened to me?" begins).
std::vector<Stretch> pauses_between_its_sayings(const TranscriptSegment& segment,
                                                std::span<const HeardSpeech> heard) {
  std::vector<Stretch> between;
  if (segment.words.empty()) return between;
  const Stretch times{segment.start, segment.end};
  for (const Stretch pause : pauses_within(times, heard, kPauseBetweenSayings)) {
    if (speech_within({times.from, pause.from}, heard) >= kShortestWord &&
        speech_within({pause.to, times.to}, heard) >= kShortestWord &&
        segment.words.front().start < pause.from)
      between.push_back(pause);
  }
  return between;
}

/// Whether the speech after `pause` under `segment` could hold the words `rest`, said briskly or
/// slowly.
bool holds_the_rest(const TranscriptSegment& segment, Stretch pause,
                    std::span<const NormalizedText> rest, std::span<const HeardSpeech> heard) {
  const Duration after = speech_within({pause.to, segment.end}, heard);
  return after >= briskest_speech_of(rest) && after <= slowest_speech_of(rest);
}

/// Whether all the words of `rest`, a segment or its last part, were said after `pause`: the
/// speech after it could hold them, and heard alone to the end of `rest` it begins with them.
CoreResult<bool> all_said_after(Listener& listener, const TranscriptSegment& rest, Stretch pause,
                                std::span<const HeardSpeech> heard) {
  if (!holds_the_rest(rest, pause, words_of(rest.text), heard)) return false;
  const Transcript after =
      TRY(listener.decode_alone({middle_of(pause), rest.end}, Reading::only_the_audio));
  return begins_with_the_words_of(text_of(after), rest.text);
}

/// How many of the first sayings of `before`, the speech before `pause` heard alone from where
/// `rest` begins, say its first words, where those after them say other words: a saying of its
/// own, which Whisper did not write, between them and the rest of its words. None, where no saying
/// says its first words and all were said after the pause. All, where none says other words.
CoreResult<std::size_t> sayings_of_its_first_words(Listener& listener,
                                                   const TranscriptSegment& rest,
                                                   const Transcript& before, Stretch pause,
                                                   std::span<const HeardSpeech> heard) {
  const std::span sayings(before);
  const auto others_follow = [&](std::size_t own) {
    return another_saying_than(rest, text_of(sayings.subspan(own)));
  };
  for (std::size_t own = sayings.size() - 1; own > 0; --own) {
    if (others_follow(own) && words_after_beginning(rest.text, text_of(sayings.first(own))))
      return own;
  }
  if (others_follow(0) && !says_any_of_its_first_words(rest.text, text_of(before)) &&
      TRY(all_said_after(listener, rest, pause, heard)))
    return 0;
  return sayings.size();
}

/// How many of the first words of `text` Whisper wrote as a sentence, not all of them, of about as
/// many letters as `heard`; the nearest in length where several are. Alone, a model may part the
/// same speech into other words ("of code unto do so." for "of cold untiduzzo.").
std::optional<std::size_t> its_first_sentence_as_long_as(std::string_view text,
                                                         std::string_view heard) {
  const std::vector<std::string_view> spaced = spaced_words(text);
  const std::size_t letters = normalize_text(heard).size();
  const auto apart = [&](std::string_view first) {
    const std::size_t its = normalize_text(first).size();
    return its > letters ? its - letters : letters - its;
  };
  std::optional<std::size_t> nearest;
  std::size_t nearest_apart = 0;
  std::string first;
  for (std::size_t count = 1; count < spaced.size(); ++count) {
    first += spaced[count - 1];
    if (!ends_a_sentence(spaced[count - 1]) || !about_as_long(first, heard)) continue;
    if (nearest && apart(first) >= nearest_apart) continue;
    nearest = count;
    nearest_apart = apart(first);
  }
  return nearest;
}

/// The first words of a segment that the speech before a pause says, and the words after them.
struct FirstWords {
  std::size_t count;
  std::vector<NormalizedText> after;
};

/// The words of `rest` after its first `count`.
FirstWords after_its_first(const TranscriptSegment& rest, std::size_t count) {
  std::vector<NormalizedText> words = words_of(rest.text);
  words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(count));
  return {count, std::move(words)};
}

/// How many of the first words of `rest`, a segment or its last part, `said` says, the speech
/// before a pause heard alone, and the words after them; none where it says all of them, or none.
/// Alone, it may hear them a little otherwise; a word or two, such as the last of the sentence
/// before, as they stand ("taken." in "taken. But she said"). It may hear the first ones otherwise
/// where it ends with the same two words as they, as they stand ("code and to do so." for "called
/// on to do so."), or all of them, where Whisper wrote them as a sentence of about as many letters
/// ("hates towards this people." for "heads towards this figure.").
std::optional<FirstWords> its_first_words_in(const TranscriptSegment& rest, std::string_view said) {
  constexpr std::size_t kLastWords = 2;
  const std::size_t first = first_words_heard_as(rest.text, said);
  if (words_after_beginning(rest.text, said)) return after_its_first(rest, first);
  const std::vector<NormalizedText> words = words_of(rest.text);
  const std::vector<NormalizedText> heard = words_of(said);
  const auto said_as_they_stand = [&](std::size_t count, std::span<const NormalizedText> part) {
    return count >= part.size() && count < words.size() &&
           std::ranges::equal(part, std::span(words).first(count).last(part.size()));
  };
  if (!heard.empty() && said_as_they_stand(heard.size(), heard))
    return after_its_first(rest, heard.size());
  if (first >= kLastWords && heard.size() >= kLastWords &&
      said_as_they_stand(first, std::span(heard).last(kLastWords)))
    return after_its_first(rest, first);
  if (heard.empty() || spaced_words(rest.text).size() != words.size()) return std::nullopt;
  const auto sentence = its_first_sentence_as_long_as(rest.text, said);
  if (!sentence) return std::nullopt;
  return after_its_first(rest, *sentence);
}

/// Whether the detector hears no speech at the times of `written`, which a decoding alone wrote:
/// what Whisper made of the quiet after the speech it was given ("Bye!" in the pause after "best
/// of all."), not a word said.
bool written_where_nobody_speaks(const TranscriptSegment& written,
                                 std::span<const HeardSpeech> heard) {
  return speech_within({written.start, written.end}, heard) == Duration{};
}

/// What stays of `segment`, parted at each of `pauses` before which the speech, heard alone from
/// where the segment or its last part begins, says only the first words of that part, and after
/// which the speech could hold the rest of them: those were said before the pause. A saying of
/// its own heard there after those words, or in place of them where all were said after the
/// pause, stays between the parts. Where no decoding says so, it stays.
CoreResult<Transcript> parted_between_its_sayings(Listener& listener,
                                                  const TranscriptSegment& segment,
                                                  std::span<const Stretch> pauses,
                                                  std::span<const HeardSpeech> heard) {
  Transcript parted;
  TranscriptSegment rest = segment;
  for (const Stretch pause : pauses) {
    if (pause.from <= rest.start) continue;
    Transcript before =
        TRY(listener.decode_alone({rest.start, middle_of(pause)}, Reading::only_the_audio));
    std::erase_if(before, [&](const TranscriptSegment& written) {
      return written_where_nobody_speaks(written, heard);
    });
    if (before.empty()) continue;
    const std::size_t own = TRY(sayings_of_its_first_words(listener, rest, before, pause, heard));
    Transcript between(before.begin() + static_cast<std::ptrdiff_t>(own), before.end());
    if (own == 0) {
      append(parted, std::move(between));
      const Duration end = rest.end;
      rest = fitted(std::move(rest), middle_of(pause), end);
      continue;
    }
    const auto said = its_first_words_in(rest, text_of(std::span(before).first(own)));
    if (!said || !holds_the_rest(rest, pause, said->after, heard)) continue;
    Transcript two = parted_before_its_last(rest, words_of(rest.text).size() - said->count, pause);
    if (two.size() < 2) break;  // Nothing tells where to part it.
    const Stretch first_part{two.front().start,
                             between.empty() ? two.front().end : between.front().start};
    parted.push_back(fitted(std::move(two.front()), first_part.from, first_part.to));
    append(parted, std::move(between));
    rest = std::move(two.back());
  }
  parted.push_back(std::move(rest));
  return parted;
}

/// Whether `before`, the segment ahead of `segment`, says the words of a saying of other words
/// than the segment's that `parts`, what stays of it parted between its sayings, holds.
bool says_a_saying_heard_within(const TranscriptSegment& before, const TranscriptSegment& segment,
                                const Transcript& parts) {
  return std::ranges::any_of(parts, [&](const TranscriptSegment& part) {
    return another_saying_than(segment, part.text) && hear_the_same(before.text, part.text);
  });
}

/// Leaves out of `parts`, what stays of `segment` parted between its sayings, each saying heard
/// within it that says the last words of `before`, the segment ahead of it, but not all of its
/// words: the end of that saying, which Whisper's times ended early, not a saying of its own.
void leave_out_its_end(Transcript& parts, const TranscriptSegment& before,
                       const TranscriptSegment& segment) {
  std::erase_if(parts, [&](const TranscriptSegment& part) {
    return another_saying_than(segment, part.text) &&
           holds_among_its_last_words(before.text, part.text) &&
           !hear_the_same(before.text, part.text);
  });
}

/// Where the last of `parted`, the segment ahead of `segment`, says the words of a saying that
/// `parts`, what stays of that one parted between its sayings, heard within it, its own time is
/// heard alone, to where `segment` begins; where that says other words, they stay in its place.
/// Whisper wrote the saying early, over the speech of another sentence, and each text after it a
/// sentence late.
CoreResult<> heard_where_written_early(Listener& listener, Transcript& parted,
                                       const TranscriptSegment& segment, const Transcript& parts) {
  if (parted.empty() || !says_a_saying_heard_within(parted.back(), segment, parts)) return {};
  const Stretch own_time{parted.back().start, std::max(parted.back().end, segment.start)};
  Transcript own = TRY(listener.decode_alone(own_time, Reading::whole_window));
  if (own.empty() || says_more_than_it_holds(own, own_time.to - own_time.from) ||
      !says_other_words_than(parted.back().text, text_of(own)))
    return {};
  parted.pop_back();
  append(parted, std::move(own));
  return {};
}

/// `segments`, each that holds the words of sayings on either side of a pause parted between
/// them: whichever decoding wrote it, and however it was parted before.
CoreResult<Transcript> parted_between_sayings(Listener& listener, const Transcript& segments,
                                              Duration length, const HearSpeech& hear) {
  std::vector<std::size_t> timed;
  std::vector<Stretch> asked;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (segments[i].words.empty()) continue;
    timed.push_back(i);
    asked.push_back(heard_under(segments, i, length));
  }
  const std::vector<std::vector<HeardSpeech>> heard = hear(asked);
  Transcript parted;
  std::size_t next = 0;
  for (std::size_t k = 0; k < timed.size(); ++k) {
    const std::size_t index = timed[k];
    const std::vector<Stretch> pauses = pauses_between_its_sayings(segments[index], heard[k]);
    if (pauses.empty()) continue;
    std::copy(segments.begin() + next, segments.begin() + index, std::back_inserter(parted));
    Transcript parts = TRY(parted_between_its_sayings(listener, segments[index], pauses, heard[k]));
    if (!parted.empty()) leave_out_its_end(parts, parted.back(), segments[index]);
    TRY(heard_where_written_early(listener, parted, segments[index], parts));
    append(parted, std::move(parts));
    next = index + 1;
  }
  std::copy(segments.begin() + next, segments.end(), std::back_inserter(parted));
  return parted;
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
  const Transcript whole = TRY(listener.decode_alone(span, Reading::whole_window));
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

/// Whether the detector hears a saying go on across `at`, a word's worth on either side.
bool speech_goes_on_across(const Listener& listener, Duration at) {
  const auto across = [&](const HeardSpeech& speech) {
    return speech.begin + kShortestWord < at && speech.end > at + kShortestWord;
  };
  return std::ranges::any_of(listener.hear({saturating_sub(at, kFringe), at + kFringe}), across);
}

/// Takes in the segments just before the doubt, within `room` and as far back as a saying runs on,
/// while the doubt begins in the middle of speech: Whisper's times for them may have slid, and
/// heard from the doubt's start alone, a saying would lose its first words.
void take_in_the_segments_it_begins_within(const Listener& listener, const Transcript& segments,
                                           Doubt& doubt, const Room& room) {
  const Duration start = doubt.span.from;
  while (doubt.replaced.first > room.segments.first &&
         speech_goes_on_across(listener, doubt.span.from)) {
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
    const std::span run(heard.begin() + from, heard.begin() + to);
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
/// stay, for the text before guided them; where it heard them at other times, they are parted
/// where its sayings part them and put at their times.
CoreResult<Transcript> what_stays(Listener& listener, HeardAgain heard, const Transcript& segments,
                                  const Doubt& doubt, const std::set<std::size_t>& looping) {
  const auto [first, last] = doubt.replaced;
  const std::span replaced(segments.begin() + first, segments.begin() + last);
  const bool loops = std::ranges::any_of(std::views::iota(first, last),
                                         [&](std::size_t i) { return looping.contains(i); });
  const Transcript last_decoding = heard.last;
  if (!replaced.empty() && !loops && hear_the_same(text_of(last_decoding), text_of(replaced))) {
    if (!begins_where_heard(replaced, last_decoding)) {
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
    segment = fitted(std::move(segment), from, std::max(until, segment.end));
  }
}

/// `segments` with those that each mend replaces replaced, in their order.
Transcript spliced(Transcript segments, std::vector<Mend> mends) {
  std::ranges::sort(mends, {}, [](const Mend& mend) { return mend.replaced.first; });
  Transcript mended;
  std::size_t next = 0;
  for (Mend& mend : mends) {
    std::move(segments.begin() + next, segments.begin() + mend.replaced.first,
              std::back_inserter(mended));
    append(mended, std::move(mend.kept));
    next = mend.replaced.last;
  }
  std::move(segments.begin() + next, segments.end(), std::back_inserter(mended));
  one_after_another(mended);
  return mended;
}

/// Whether a mend replaces segment `index`.
bool mended(std::span<const Mend> mends, std::size_t index) {
  return std::ranges::any_of(mends, [&](const Mend& mend) {
    return mend.replaced.first <= index && index < mend.replaced.last;
  });
}

// A segment that begins in a pause.

/// Where the speech of `segment` begins, if the detector hears it begin in `heard` well after the
/// segment's start: after a pause, Whisper may begin a segment where the one before ended, at
/// `before_ends`. Speech that began before then and fades out in the segment's first fringe is
/// the end of the saying before.
std::optional<Duration> speech_begins_after_start(const TranscriptSegment& segment,
                                                  Duration before_ends,
                                                  std::span<const HeardSpeech> heard) {
  // Less early than this, a segment's start is Whisper's own slack.
  constexpr Duration kWellAfter = 2 * kFringe;
  const auto its_own = [&](const HeardSpeech& speech) {
    const bool saying_before = speech.begin < before_ends && speech.end <= segment.start + kFringe;
    return speech.end > segment.start && !saying_before;
  };
  const auto first = std::ranges::find_if(heard, its_own);
  if (first == heard.end() || first->begin + kShortestWord > segment.end ||
      first->begin < segment.start + kWellAfter)
    return std::nullopt;
  return first->begin;
}

/// What the detector hears in `under`, a segment's stretch, from a fringe before where the speech
/// it heard first, `heard`, fades out within the first fringe: that may be the end of speech that
/// began under the segment before.
std::vector<HeardSpeech> heard_from_before(const Listener& listener, Stretch under,
                                           std::vector<HeardSpeech> heard) {
  if (heard.empty() || heard.front().end > under.from + kFringe) return heard;
  return listener.hear({saturating_sub(under.from, kFringe), under.to});
}

/// `segment`, begun where its speech begins, as `heard` says, where the speech from its start to
/// there, heard alone, says none of its first words: it began in a pause, or in the end of the
/// saying before, which ended at `before_ends`. The detector starts a little late, so a margin is
/// kept.
CoreResult<TranscriptSegment> begun_with_its_speech(Listener& listener, TranscriptSegment segment,
                                                    Duration before_ends,
                                                    std::span<const HeardSpeech> heard) {
  const auto begins = speech_begins_after_start(segment, before_ends, heard);
  if (!begins) return segment;
  const Transcript before =
      TRY(listener.decode_alone({segment.start, *begins}, Reading::only_the_audio));
  if (says_any_of_its_first_words(segment.text, text_of(before))) return segment;
  move_segment_into(segment, std::max(segment.start, saturating_sub(*begins, kLateOnset)),
                    segment.end);
  return segment;
}

/// `segments` of a recording `length` long, each that begins in a pause begun with its speech.
CoreResult<Transcript> begun_with_their_speech(Listener& listener, Transcript segments,
                                               Duration length, const HearSpeech& hear) {
  std::vector<Stretch> asked;
  for (std::size_t i = 0; i < segments.size(); ++i)
    asked.push_back(heard_under(segments, i, length));
  const std::vector<std::vector<HeardSpeech>> heard = hear(asked);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const Duration before_ends = i == 0 ? Duration{} : segments[i - 1].end;
    segments[i] = TRY(begun_with_its_speech(listener, std::move(segments[i]), before_ends,
                                            heard_from_before(listener, asked[i], heard[i])));
  }
  return segments;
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
  const std::set<std::size_t> looping = in_loops(segments);
  Listener listener(engine, samples, options, hear);
  const auto cancelled = [&] { return options.cancelled && options.cancelled(); };
  std::vector<Mend> mends;
  for (std::size_t i = 0; i < doubts.size(); ++i) {
    if (cancelled()) return segments;
    const Room room = room_for(doubts, i, segments.size(), length);
    HeardAgain heard = TRY(heard_with_neighbours(listener, segments, doubts[i], room));
    mends.push_back({doubts[i].replaced,
                     TRY(what_stays(listener, std::move(heard), segments, doubts[i], looping))});
  }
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
  Transcript looked = TRY(begun_with_their_speech(listener, std::move(parted), length, hear));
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
