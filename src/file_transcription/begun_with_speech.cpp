#include "file_transcription/begun_with_speech.h"

#include <algorithm>

#include "file_transcription/segment_parts.h"
#include "file_transcription/speech_measures.h"
#include "file_transcription/speech_under_segments.h"
#include "file_transcription/spoken_words.h"

namespace dorsk::file_transcription {

namespace {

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

}  // namespace

CoreResult<Transcript> begun_with_their_speech(Listener& listener, Transcript segments,
                                               Duration length, const HearSpeech& hear) {
  std::vector<Stretch> asked;
  asked.reserve(segments.size());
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

}  // namespace dorsk::file_transcription
