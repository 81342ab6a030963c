#include "file_transcription/second_look.h"

#include <algorithm>
#include <optional>

#include "dorsk/core/dedup.h"
#include "dorsk/core/signal_level.h"
#include "file_transcription/neighbours_words.h"
#include "file_transcription/windows.h"

namespace dorsk::file_transcription {
namespace {

/// The stretch cut in the middle of each pause that the detector hears in it between sayings:
/// decoded in one, Whisper may jump from the first saying to the last.
std::vector<Stretch> pieces_of(const Redecoding& stretch, std::span<const HeardSpeech> heard) {
  std::vector<Stretch> pieces{{stretch.begin, stretch.end}};
  for (const auto [from, to] : pauses_between_sayings(heard, stretch.begin, stretch.end)) {
    const Duration cut = from + (to - from) / 2;
    pieces.back().to = cut;
    pieces.push_back({cut, stretch.end});
  }
  return pieces;
}

/// Each window of a piece of the recording by itself, without prompt or carried context.
CoreResult<Transcript> decode_piece(OfflineEngine& engine, SampleView samples, const Stretch& piece,
                                    const TranscribeOptions& options, const HearSpeech& hear) {
  TranscribeOptions alone = options;
  alone.prompt.clear();
  alone.carry_context = false;
  alone.progress = nullptr;
  // A stretch is mostly a few seconds, where a whole window would cost the encoder 30.
  alone.only_the_audio = true;
  const std::size_t begin = std::min(duration_to_samples(piece.from), samples.size());
  const std::size_t end =
      std::clamp<std::size_t>(duration_to_samples(piece.to), begin, samples.size());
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

/// Each window of the stretch by itself, so that no text of one can lead the next astray; and
/// where that still stretches a segment over speech that its text cannot fill, or leaves speech
/// without a segment, each saying by itself.
CoreResult<Transcript> decode_alone(OfflineEngine& engine, SampleView samples,
                                    const Redecoding& stretch, const TranscribeOptions& options,
                                    const HearSpeech& hear, std::span<const HeardSpeech> heard) {
  // Whisper begins its first segment where the audio does, even before a pause; the detector
  // starts late, so as much as the gate keeps stays before the speech it heard. What it hears
  // within half a second of the start may be the fading end of a word before.
  constexpr Duration kBeforeHeard = 800ms;
  constexpr Duration kFadingEnd = 500ms;
  Duration from = stretch.begin;
  const auto first_heard = std::ranges::find_if(
      heard, [&](const HeardSpeech& speech) { return speech.end > stretch.begin + kFadingEnd; });
  if (first_heard != heard.end())
    from = std::clamp(saturating_sub(first_heard->begin, kBeforeHeard), stretch.begin, stretch.end);
  Transcript whole = TRY(decode_piece(engine, samples, {from, stretch.end}, options, hear));
  const std::vector<Stretch> pieces = pieces_of(stretch, heard);
  const HearSpeech heard_here = one_by_one(
      [&](Duration, Duration) { return std::vector<HeardSpeech>(heard.begin(), heard.end()); });
  // Where the stretch replaces segments, the words of a louder talker that they hold may hide the
  // quieter one after them; speech in a pause is heard by itself already.
  const bool replaces = stretch.first != stretch.last;
  if (pieces.size() == 1 || (stretched_segments(whole, heard_here).empty() &&
                             !(replaces && leaves_speech_unsaid(whole, from, stretch.end, heard))))
    return whole;
  Transcript segments;
  for (const Stretch& piece : pieces) {
    Transcript decoded = TRY(decode_piece(engine, samples, piece, options, hear));
    std::ranges::move(decoded, std::back_inserter(segments));
  }
  return segments;
}

/// What the detector hears over `stretch` and the segments beside it.
std::vector<HeardSpeech> heard_around(const Transcript& segments, const Redecoding& stretch,
                                      const HearSpeech& hear) {
  const SegmentRun beside = neighbours_of(segments, stretch);
  Stretch around{stretch.begin, stretch.end};
  for (std::size_t i = beside.first; i < beside.last; ++i) {
    around.from = std::min(around.from, segments[i].start);
    around.to = std::max(around.to, segments[i].end);
  }
  return hear({&around, 1}).front();
}

/// Each stretch of speech that no segment had, taken on as far as the recording is audible after
/// it, within the pause it lies in: the detector is least sure of a quiet talker, whose speech may
/// go on well beyond what it heard.
void take_in_audible_speech(std::vector<Redecoding>& found, const Transcript& segments,
                            SampleView samples) {
  const SpeechLevels levels(samples);
  const Duration length = samples_to_duration(samples.size());
  for (Redecoding& stretch : found) {
    if (stretch.first != stretch.last) continue;
    const Duration until = stretch.first < segments.size() ? segments[stretch.first].start : length;
    const SampleRange after{duration_to_samples(stretch.begin), duration_to_samples(until)};
    for (const SampleRange part : levels.audible_parts(after)) {
      if (samples_to_duration(part.begin) >= stretch.end) break;
      stretch.end =
          std::clamp(samples_to_duration(part.end), stretch.end, std::max(until, stretch.end));
    }
  }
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

std::string text_of(std::span<const TranscriptSegment> segments) {
  std::string text;
  for (const TranscriptSegment& segment : segments) text += segment.text;
  return text;
}

/// Whether `after` says less than `before`, counting what `before` says twice once: where
/// Whisper's times slid by a sentence, its segments may write one twice.
bool says_less(const std::string& after, const std::string& before) {
  const double said_before = static_cast<double>(before.size()) / compression_ratio(before);
  return static_cast<double>(after.size()) < said_before;
}

/// Whether `after` is `before` heard a little otherwise: nearly the same letters, as many of them
/// but for fewer than a word.
bool hears_the_same(const std::string& after, const std::string& before) {
  constexpr std::size_t kFewLetters = 4;
  const NormalizedText first = normalize_text(before);
  const NormalizedText second = normalize_text(after);
  const auto longer = std::max(first.size(), second.size());
  return longer <= std::min(first.size(), second.size()) + kFewLetters &&
         text_similarity(second, first) >= kHeardNear;
}

/// Whether the segments that a stretch would replace stay: they hold no loop, and what it gave
/// when decoded again says less than they do (decoded alone, Whisper too may jump over speech), or
/// the same (the first decoding, which the text before guided, hears a sentence's words better).
bool first_decoding_stays(const Transcript& again, const Transcript& segments,
                          const Redecoding& stretch) {
  const std::span replaced(segments.begin() + stretch.first, segments.begin() + stretch.last);
  if (replaced.empty() || !looping_runs(Transcript(replaced.begin(), replaced.end())).empty())
    return false;
  const std::string before = text_of(replaced);
  const std::string after = text_of(again);
  return says_less(after, before) || hears_the_same(after, before);
}

/// Leaves of what `stretch` gave when decoded again what is new: not an echo, not what the
/// segments beside it said already; and the segments it would replace where they said more or as
/// much. `widened`: whether the stretch was taken out over neighbours that it says again.
void keep_what_is_new(Transcript& again, const Transcript& segments, const Redecoding& stretch,
                      bool widened, std::span<const HeardSpeech> heard, const HearSpeech& hear) {
  const std::vector<HeardSpeech> around = heard_around(segments, stretch, hear);
  const SaidApart heard_apart = [&](const TranscriptSegment& segment, std::size_t neighbour) {
    return said_apart(segment, segments[neighbour], around);
  };
  const HoldsASaying holds_its_saying = [&](std::size_t neighbour) {
    return holds_a_saying(segments[neighbour], around);
  };
  drop_echoes(again, heard);
  drop_neighbours_words(again, segments, stretch, widened ? kApartIsSaidTwice : heard_apart,
                        holds_its_saying);
  if (first_decoding_stays(again, segments, stretch)) {
    again.assign(segments.begin() + stretch.first, segments.begin() + stretch.last);
  } else {
    keep_unsaid_sentences(again, segments, stretch, heard);
  }
}

/// `segments` with those of each stretch of `found` replaced by what it gave, `again`, in the
/// order of their starts: what was decoded again follows the speech, and so does the transcript.
Transcript spliced(Transcript segments, std::span<const Redecoding> found,
                   std::vector<Transcript> again) {
  Transcript mended;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < found.size(); ++i) {
    std::move(segments.begin() + kept, segments.begin() + found[i].first,
              std::back_inserter(mended));
    std::ranges::move(again[i], std::back_inserter(mended));
    kept = found[i].last;
  }
  std::move(segments.begin() + kept, segments.end(), std::back_inserter(mended));
  std::ranges::stable_sort(mended, {}, &TranscriptSegment::start);
  return mended;
}

}  // namespace

CoreResult<Transcript> look_again(OfflineEngine& engine, SampleView samples,
                                  const TranscribeOptions& options, Transcript segments,
                                  const HearSpeech& hear) {
  if (!options.timestamps || !engine.carries_context()) return segments;
  const Duration length = samples_to_duration(samples.size());
  std::vector<Redecoding> found = find_redecodings(segments, length, hear);
  take_in_audible_speech(found, segments, samples);
  const auto heard_in = [&](const Redecoding& stretch) {
    const Stretch asked{stretch.begin, stretch.end};
    return hear({&asked, 1}).front();
  };
  std::vector<Transcript> again;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (options.cancelled && options.cancelled()) return segments;
    std::vector<HeardSpeech> heard = heard_in(found[i]);
    again.push_back(TRY(decode_alone(engine, samples, found[i], options, hear, heard)));
    const SegmentRun said = said_again_beside(again.back(), segments, found[i]);
    const auto wider = said == SegmentRun{found[i].first, found[i].last}
                           ? std::nullopt
                           : widened(found, i, said, segments, length);
    if (wider) {
      // Decoded alone together, each sentence comes where it was said, once or twice.
      found[i] = *wider;
      heard = heard_in(found[i]);
      again.back() = TRY(decode_alone(engine, samples, found[i], options, hear, heard));
    }
    keep_what_is_new(again.back(), segments, found[i], wider.has_value(), heard, hear);
  }
  return spliced(std::move(segments), found, std::move(again));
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
