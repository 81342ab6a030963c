#include "file_transcription/listener.h"

#include <algorithm>
#include <iterator>

#include "file_transcription/loops.h"
#include "file_transcription/segment_parts.h"
#include "file_transcription/speech_measures.h"
#include "file_transcription/spoken_words.h"
#include "file_transcription/windows.h"

namespace dorsk::file_transcription {

namespace {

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

/// The options of a decoding alone: without prompt or carried context, and unseen.
TranscribeOptions alone(TranscribeOptions options) {
  options.prompt.clear();
  options.carry_context = false;
  options.progress = nullptr;
  options.text_within_its_length = true;
  return options;
}

}  // namespace

bool says_more_than_it_holds(const Transcript& heard, Duration window) {
  return briskest_speech_of(text_of(heard)) > window;
}

Listener::Listener(OfflineEngine& engine, SampleView samples, const TranscribeOptions& options,
                   const HearSpeech& hear)
    : engine_(engine), samples_(samples), options_(alone(options)), hear_(hear) {}

CoreResult<Transcript> Listener::decode_alone(Stretch piece, Reading reading) {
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

Duration Listener::cut_in(Stretch pause) {
  if (const auto known = parted_at_.lower_bound(pause.from);
      known != parted_at_.end() && *known <= pause.to)
    return *known;
  return *parted_at_.insert(middle_of(pause)).first;
}

std::size_t Listener::window_end(std::size_t at, std::size_t end) {
  constexpr std::size_t kShortestReused = std::size_t{5} * kSpeechRate;
  const auto beyond = cuts_.upper_bound(std::min(end, at + kLongestFileWindow));
  if (beyond != cuts_.begin() && *std::prev(beyond) >= at + kShortestReused)
    return *std::prev(beyond);
  if (end - at <= kLongestFileWindow) return end;
  std::size_t until = at + first_window_size(samples_.subspan(at, end - at));
  if (const auto pause = pause_to_end_in(at)) until = duration_to_samples(*pause);
  cuts_.insert(until);
  return until;
}

std::optional<Duration> Listener::pause_to_end_in(std::size_t at) {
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

CoreResult<Transcript> Listener::decode_window(SampleRange window, Reading reading) {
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

}  // namespace dorsk::file_transcription
