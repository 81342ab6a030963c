#include "file_transcription/silence_gate.h"

#include <algorithm>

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

}  // namespace

GatedSpeech gate_speech(Segmenter& segmenter, SampleView recording, const std::stop_token& stop) {
  constexpr std::size_t kBlock = kSpeechRate / 10;
  GatedSpeech gated;
  gated.samples.reserve(recording.size());  // Costs only what is filled; growing would double it.
  const auto keep = [&](const std::vector<SpeechChunk>& chunks) {
    for (const auto& [samples, start] : chunks) {
      if (samples.empty()) continue;
      gated.spans.push_back(
          {start, samples_to_duration(gated.samples.size()), samples_to_duration(samples.size())});
      gated.samples.insert(gated.samples.end(), samples.begin(), samples.end());
    }
  };
  for (std::size_t at = 0; at < recording.size() && !stop.stop_requested(); at += kBlock) {
    const SampleView block = recording.subspan(at, std::min(kBlock, recording.size() - at));
    keep(segmenter.accept(block, samples_to_duration(at), samples_to_duration(kBlock)));
  }
  keep(segmenter.flush());
  return gated;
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

}  // namespace dorsk::file_transcription
