#include "file_transcription/second_look.h"

#include <algorithm>
#include <optional>

#include "dorsk/core/dedup.h"
#include "file_transcription/neighbours_words.h"
#include "file_transcription/windows.h"

namespace dorsk::file_transcription {
namespace {

/// Each window of the stretch by itself, so that no text of one can lead the next astray.
CoreResult<Transcript> decode_alone(OfflineEngine& engine, SampleView samples,
                                    const Redecoding& stretch, const TranscribeOptions& options,
                                    const HearSpeech& hear) {
  const std::size_t begin = std::min(duration_to_samples(stretch.begin), samples.size());
  const std::size_t end =
      std::clamp<std::size_t>(duration_to_samples(stretch.end), begin, samples.size());
  TranscribeOptions alone = options;
  alone.prompt.clear();
  alone.carry_context = false;
  alone.progress = nullptr;
  // A stretch is mostly a few seconds, where a whole window would cost the encoder 30.
  alone.only_the_audio = true;
  Transcript segments;
  for (const SampleView window : split_file_windows(samples.subspan(begin, end - begin))) {
    const Duration from = samples_to_duration(window.data() - samples.data());
    const Duration to = from + samples_to_duration(window.size());
    alone.speech_ends = [&hear, from, to] { return last_speech_ends(hear, from, to); };
    Transcript heard = TRY(engine.transcribe_long(window, kSpeechRate, alone));
    for (TranscriptSegment& segment : heard) {
      shift_segment(segment, from);
      segments.push_back(std::move(segment));
    }
  }
  return segments;
}

/// `found[i]` taken out over the segments `said`, as far as the segments before and after them,
/// if the stretches beside it leave the room.
std::optional<Redecoding> widened(std::span<const Redecoding> found, std::size_t i,
                                  const SegmentRun& said, const Transcript& segments,
                                  Duration length) {
  const Redecoding& stretch = found[i];
  const bool first = i == 0;
  const bool last = i + 1 == found.size();
  if (said.first < (first ? 0 : found[i - 1].last) ||
      said.last > (last ? segments.size() : found[i + 1].first))
    return std::nullopt;
  const Duration from = said.first == 0 ? Duration{} : segments[said.first - 1].end;
  const Duration to = said.last == segments.size() ? length : segments[said.last].start;
  return Redecoding{std::clamp(from, first ? Duration{} : found[i - 1].end, stretch.begin),
                    std::clamp(to, stretch.end, last ? length : found[i + 1].begin), said.first,
                    said.last};
}

std::size_t letters_in(std::span<const TranscriptSegment> segments) {
  std::size_t letters = 0;
  for (const TranscriptSegment& segment : segments) letters += normalize_text(segment.text).size();
  return letters;
}

/// Whether what a stretch gave when decoded again says less than the segments it would replace,
/// which hold no loop: decoded alone, Whisper too may jump over speech.
bool says_less(const Transcript& again, const Transcript& segments, const Redecoding& stretch) {
  const std::span replaced(segments.begin() + stretch.first, segments.begin() + stretch.last);
  return letters_in(again) < letters_in(replaced) &&
         looping_runs(Transcript(replaced.begin(), replaced.end())).empty();
}

}  // namespace

CoreResult<Transcript> look_again(OfflineEngine& engine, SampleView samples,
                                  const TranscribeOptions& options, Transcript segments,
                                  const HearSpeech& hear) {
  if (!options.timestamps || !engine.carries_context()) return segments;
  const Duration length = samples_to_duration(samples.size());
  std::vector<Redecoding> found = find_redecodings(segments, length, hear);
  std::vector<Transcript> again;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (options.cancelled && options.cancelled()) return segments;
    again.push_back(TRY(decode_alone(engine, samples, found[i], options, hear)));
    Neighbours neighbours = Neighbours::may_hold_its_speech;
    const SegmentRun said = said_again_beside(again.back(), segments, found[i]);
    const auto wider = said == SegmentRun{found[i].first, found[i].last}
                           ? std::nullopt
                           : widened(found, i, said, segments, length);
    if (wider) {
      // Decoded alone together, each sentence comes where it was said, once or twice.
      found[i] = *wider;
      again.back() = TRY(decode_alone(engine, samples, found[i], options, hear));
      neighbours = Neighbours::hold_their_own;
    }
    drop_neighbours_words(again.back(), segments, found[i], neighbours);
    if (says_less(again.back(), segments, found[i])) {
      again.back().assign(segments.begin() + found[i].first, segments.begin() + found[i].last);
    } else {
      keep_unsaid_sentences(again.back(), segments, found[i]);
    }
  }
  Transcript mended;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < found.size(); ++i) {
    std::move(segments.begin() + kept, segments.begin() + found[i].first,
              std::back_inserter(mended));
    std::ranges::move(again[i], std::back_inserter(mended));
    kept = found[i].last;
  }
  std::move(segments.begin() + kept, segments.end(), std::back_inserter(mended));
  return mended;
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
