#include "file_transcription/silence_gate.h"

#include <algorithm>
#include <ranges>

namespace dorsk::file_transcription {
namespace {

using pipeline::GatedSpan;

/// An engine's times are a little off. Where silence was cut out, a little becomes as long as that
/// silence, so an interval that barely reaches over a cut is taken back to it.
void keep_off_cuts(Duration& start, Duration& end, std::span<const GatedSpan> spans) {
  constexpr Duration kTolerance = 500ms;
  const auto first = std::ranges::upper_bound(spans, start, {}, &GatedSpan::gated_start);
  const auto last = std::ranges::lower_bound(spans, end, {}, &GatedSpan::gated_start);
  if (first >= last) return;
  const Duration before = first->gated_start - start;
  if (before < kTolerance && before < end - first->gated_start) start += before;
  const Duration after = end - std::prev(last)->gated_start;
  if (after < kTolerance && start < end - after) end -= after;
}

/// The detector starts a stretch up to 0.7 s after its speech begins and ends it as the speech
/// fades, and stretches butted together lose the pauses that the model needs. So each keeps some
/// of the recording around it; stretches that then lie less than `kShortestCut` apart become one.
class SpeechStretches {
 public:
  explicit SpeechStretches(std::size_t recording_size) : recording_size_(recording_size) {}

  void add(const SpeechChunk& chunk) {
    if (chunk.samples.empty()) return;
    const std::size_t first = std::min(duration_to_samples(chunk.start), recording_size_);
    const std::size_t last = std::min(first + chunk.samples.size(), recording_size_);
    if (first >= last) return;
    const Stretch padded{first - std::min(first, kBefore), std::min(last + kAfter, recording_size_),
                         first, last};
    if (!stretches_.empty() && padded.begin < stretches_.back().end + kShortestCut) {
      stretches_.back().end = std::max(stretches_.back().end, padded.end);
      stretches_.back().heard_end = std::max(stretches_.back().heard_end, last);
    } else {
      stretches_.push_back(padded);
    }
  }

  GatedSpeech cut_from(SampleView recording) const {
    GatedSpeech gated;
    std::size_t length = 0;
    for (const Stretch& stretch : stretches_) length += stretch.end - stretch.begin;
    gated.samples.reserve(length);
    for (const auto& [begin, end, heard_begin, heard_end] : stretches_) {
      gated.spans.push_back({samples_to_duration(begin), samples_to_duration(gated.samples.size()),
                             samples_to_duration(end - begin)});
      gated.heard.push_back({samples_to_duration(heard_begin), samples_to_duration(heard_end)});
      gated.samples.insert(gated.samples.end(),
                           recording.begin() + static_cast<std::ptrdiff_t>(begin),
                           recording.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return gated;
  }

 private:
  /// In samples: what is kept, and within it what the detector heard.
  struct Stretch {
    std::size_t begin;
    std::size_t end;
    std::size_t heard_begin;
    std::size_t heard_end;
  };
  // Measured on read speech: less costs words, more gains none.
  static constexpr std::size_t kBefore = kSpeechRate * 8 / 10;
  static constexpr std::size_t kAfter = kSpeechRate * 4 / 10;
  /// A shorter cut saves the model little, and the jump it leaves in the background noise may
  /// change what the model hears of the speech around it.
  static constexpr std::size_t kShortestCut = kSpeechRate;

  std::size_t recording_size_;
  std::vector<Stretch> stretches_;
};

void keep_within(auto& timed, Duration from, Duration to) {
  timed.start = std::clamp(timed.start, from, to);
  timed.end = std::clamp(timed.end, timed.start, to);
}

}  // namespace

GatedSpeech gate_speech(Segmenter& segmenter, SampleView recording, const std::stop_token& stop) {
  constexpr std::size_t kBlock = kSpeechRate / 10;
  SpeechStretches stretches(recording.size());
  const auto keep = [&](const std::vector<SpeechChunk>& chunks) {
    for (const SpeechChunk& chunk : chunks) stretches.add(chunk);
  };
  for (std::size_t at = 0; at < recording.size() && !stop.stop_requested(); at += kBlock) {
    const SampleView block = recording.subspan(at, std::min(kBlock, recording.size() - at));
    keep(segmenter.accept(block, samples_to_duration(at), samples_to_duration(kBlock)));
  }
  keep(segmenter.flush());
  return stretches.cut_from(recording);
}

void restore_recording_times(Transcript& segments, std::span<const GatedSpan> spans) {
  for (TranscriptSegment& segment : segments) {
    keep_off_cuts(segment.start, segment.end, spans);
    for (WordTiming& word : segment.words) {
      word.start = std::min(std::max(word.start, segment.start), segment.end);
      word.end = std::min(std::max(word.end, word.start), segment.end);
      keep_off_cuts(word.start, word.end, spans);
    }
  }
  pipeline::remap_gated_timestamps(segments, spans);
}

void end_in_silence_after_words(Transcript& segments, std::span<const HeardSpeech> heard) {
  const auto middle_of_silence_before = [&](std::size_t stretch) {
    return heard[stretch - 1].end + (heard[stretch].begin - heard[stretch - 1].end) / 2;
  };
  for (TranscriptSegment& segment : segments) {
    if (segment.words.empty()) continue;
    // A word belongs to the side of a silence where it begins.
    const Duration last_word = segment.words.back().start;
    std::size_t next = 1;
    while (next < heard.size() && middle_of_silence_before(next) <= last_word) ++next;
    if (next >= heard.size() || segment.end <= heard[next].begin) continue;
    segment.end = std::max(segment.start, middle_of_silence_before(next));
    for (WordTiming& word : segment.words) keep_within(word, segment.start, segment.end);
  }
}

void keep_to_heard_speech(Transcript& segments, std::span<const HeardSpeech> heard) {
  // Where the detector was late, speech begins in the margin; where it was not, the margin is
  // silence. Either way a cue is then off by less than half a second.
  constexpr Duration kLead = 400ms;
  constexpr Duration kTrail = 300ms;
  // Whisper's times are off by most of a second where silence was cut out: it ends a segment
  // in the next speech or starts one in the last. So a segment keeps to the stretches that it
  // overlaps by a second, or by half its length if it is shorter.
  constexpr Duration kOverlap = 1s;
  for (TranscriptSegment& segment : segments) {
    const Duration enough = std::min(kOverlap, (segment.end - segment.start) / 2);
    const auto reaches = [&](const HeardSpeech& speech) {
      return std::min(segment.end, speech.end) - std::max(segment.start, speech.begin) >= enough;
    };
    const auto first = std::ranges::find_if(heard, reaches);
    const auto last = std::ranges::find_if(std::views::reverse(heard), reaches);
    if (first == heard.end()) continue;
    segment.start = std::clamp(saturating_sub(first->begin, kLead), segment.start, segment.end);
    segment.end = std::clamp(saturating_add(last->end, kTrail), segment.start, segment.end);
    for (WordTiming& word : segment.words) keep_within(word, segment.start, segment.end);
  }
}

}  // namespace dorsk::file_transcription
