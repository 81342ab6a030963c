#pragma once

#include <functional>
#include <optional>
#include <span>

#include "dorsk/core/transcript.h"
#include "file_transcription/silence_gate.h"

// Whisper decodes a long recording window by window, each prompted with the text before it. Three
// faults follow, and each shows in what it gives. Its last timestamp in a window may jump over
// quieter speech, which then has no segment. A segment's times may stretch over far more speech
// than its words, as where a sentence said twice is written once. And a sentence may come back as
// the prompt of the next window, and the next, so that it repeats segment after segment over
// other speech.

namespace dorsk::file_transcription {

/// A stretch of the recording to decode again, and the segments `first` to `last` (one past it)
/// that its new segments replace; none, `first == last`, where speech had no segment.
struct Redecoding {
  Duration begin{};
  Duration end{};
  std::size_t first = 0;
  std::size_t last = 0;

  bool operator==(const Redecoding&) const = default;
};

/// Segments [first, last) in which the decoding went round in a loop.
struct SegmentRun {
  std::size_t first = 0;
  std::size_t last = 0;

  bool operator==(const SegmentRun&) const = default;
};

/// How many times shorter the text gets when every repeat of at least four bytes is coded in
/// three, as a pointer back to where it was before. Speech gives little more than 1; text that
/// goes round in a loop gives 2 and more.
double compression_ratio(std::string_view text);

/// The runs, in order and apart from one another, where one text comes back at least three times
/// in a row, or where the text of half a minute compresses too well.
std::vector<SegmentRun> looping_runs(const Transcript& segments);

/// A pause this long between two pieces of speech parts two sayings; a breath within a sentence
/// is shorter.
inline constexpr Duration kPauseBetweenSayings = 800ms;

/// Between two times of the recording.
struct Stretch {
  Duration from{};
  Duration to{};
};

/// The pauses of at least `kPauseBetweenSayings` between the speech that `heard` holds between
/// `from` and `to`, in order.
std::vector<Stretch> pauses_between_sayings(std::span<const HeardSpeech> heard, Duration from,
                                            Duration to);

/// Where the voice detector hears speech in each of `stretches` of the recording, in their order,
/// each heard from a fresh start.
using HearSpeech =
    std::function<std::vector<std::vector<HeardSpeech>>(std::span<const Stretch> stretches)>;

/// Hears one stretch after another with `hear`.
HearSpeech one_by_one(std::function<std::vector<HeardSpeech>(Duration from, Duration to)> hear);

/// Where the last speech that `hear` finds between two times ends, counted from the first; none
/// where it finds none.
std::optional<Duration> last_speech_ends(const HearSpeech& hear, Duration from, Duration to);

/// Whether two segments hold sayings of their own: `heard` has under the times of each about as
/// much speech as its text takes said once, about as long as the other's, and a pause between.
bool said_apart(const TranscriptSegment& one, const TranscriptSegment& other,
                std::span<const HeardSpeech> heard);

/// Whether `heard` has under the times of `segment` as much speech as its text takes said briskly:
/// whether it may hold its own saying, or its times lie over a pause or another's fading end.
bool holds_a_saying(const TranscriptSegment& segment, std::span<const HeardSpeech> heard);

/// Whether `later`, which says again some or all of `earlier`, holds a saying of its own: `heard`
/// has under its times about as much speech as its text takes said once, a pause after the speech
/// under `earlier`. Whisper may split a sentence said again into two segments.
bool said_again_after(const TranscriptSegment& later, const TranscriptSegment& earlier,
                      std::span<const HeardSpeech> heard);

/// The looping runs, but those in which `hear` finds that each saying of a text that comes back
/// has speech of its own: a sentence may well be said twice.
std::vector<SegmentRun> loops_without_sayings(const Transcript& segments, const HearSpeech& hear);

/// The segments under whose times `hear` finds much more speech than their text could take, or,
/// with a pause between, far more than it takes said once: the decoding jumped over the rest.
std::vector<SegmentRun> stretched_segments(const Transcript& segments, const HearSpeech& hear);

/// Whether `heard` holds speech between `from` and `to` that none of `segments` covers, beyond the
/// fringes of those around it and long enough to be a word.
bool leaves_speech_unsaid(const Transcript& segments, Duration from, Duration to,
                          std::span<const HeardSpeech> heard);

/// What to decode again, in time order and apart from one another: each loop and each run of
/// stretched segments, with the stretch between the segments around it, and speech that `hear`
/// finds where no segment is. A recording `length` long; segments in time order.
std::vector<Redecoding> find_redecodings(const Transcript& segments, Duration length,
                                         const HearSpeech& hear);

}  // namespace dorsk::file_transcription
