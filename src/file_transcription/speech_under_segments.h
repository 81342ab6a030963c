#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dorsk/core/transcript.h"
#include "file_transcription/hearing.h"
#include "file_transcription/loops.h"
#include "file_transcription/speech_measures.h"

// How much speech the detector hears under the segments of a decoding, against what their words
// take: where decoding skipped speech, and where speech goes on after a pause beyond a segment's
// words.

namespace dorsk::file_transcription {

/// Whether the detector hears under `segment` more speech than its words take said slowly, and
/// `beyond` more: the decoding jumped over the rest. By default the rest must be long enough to
/// be a saying beyond the segment's fringes.
bool holds_more_speech_than_its_words(const TranscriptSegment& segment,
                                      std::span<const HeardSpeech> heard,
                                      Duration beyond = 2 * kFringe + kShortestMissed);

/// The longest pause under `segment` that the detector hears where the speech before it could
/// already hold all its words, and a word's worth of the segment's own speech follows: a reply,
/// or the sentence said again, may be written once with it. Two sayings are parted by a longer
/// pause than a breath within one.
std::optional<Stretch> pause_after_its_words(const TranscriptSegment& segment,
                                             std::span<const HeardSpeech> heard);

/// Whether a segment lasts long enough that its words may not fill it: only then does the
/// detector listen under it.
bool lasts_beyond_its_words(const TranscriptSegment& segment);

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
                                      std::span<const HeardSpeech> heard);

/// Where the detector listens under the `index`th of `segments` of a recording `length` long: on
/// beyond its end, to hear where its last speech ends.
Stretch heard_under(const Transcript& segments, std::size_t index, Duration length);

/// `segments` of a recording `length` long.
Overfull overfull_segments(const Transcript& segments, Duration length, const HearSpeech& hear);

/// The speech that the detector hears in `gap`, beyond the fringes of the segments around it,
/// from the first piece that reaches beyond them to the last; none where too little does.
std::optional<Stretch> speech_without_a_segment(Stretch gap, std::span<const HeardSpeech> heard);

}  // namespace dorsk::file_transcription
