/*
 * Hears speech in stretches of one recording and gives it back on that recording's timeline. The
 * function from hear_within clips the stretches to the gated speech, SpeechDetectors::hear shares
 * the clipped parts among threads with a detector each, and detect_speech feeds one part through
 * in blocks.
 */
#include "file_transcription/speech_detectors.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "dorsk/core/tuning.h"

namespace dorsk::file_transcription {

std::vector<HeardSpeech> detect_speech(Segmenter& segmenter, SampleView recording, Duration from,
                                       Duration to) {
  constexpr std::size_t kBlock = kSpeechRate / 10;
  const std::size_t begin = std::min(duration_to_samples(from), recording.size());
  // Times past the recording are cut to its end, and a `to` before `from` gives an empty range.
  const std::size_t end = std::clamp<std::size_t>(duration_to_samples(to), begin, recording.size());
  segmenter.reset();
  std::vector<HeardSpeech> heard;
  const auto keep = [&](const std::vector<SpeechChunk>& chunks) {
    for (const SpeechChunk& chunk : chunks) {
      const Duration start = from + chunk.start;
      heard.push_back({start, start + samples_to_duration(chunk.samples.size())});
    }
  };
  for (std::size_t at = begin; at < end; at += kBlock) {
    const SampleView block = recording.subspan(at, std::min(kBlock, end - at));
    // Block times count from `begin`, because `keep` adds `from` to what comes back.
    keep(segmenter.accept(block, samples_to_duration(at - begin), samples_to_duration(kBlock)));
  }
  keep(segmenter.flush());
  return heard;
}

SpeechDetectors::SpeechDetectors(MakeDetector make, SampleView recording)
    : make_(std::move(make)), recording_(recording) {}

std::vector<std::vector<HeardSpeech>> SpeechDetectors::hear(std::span<const Stretch> stretches) {
  std::vector<std::vector<HeardSpeech>> heard(stretches.size());
  const std::size_t cores = std::max(std::thread::hardware_concurrency(), 1U);
  // Threads fixed for the recognisers hold for the detectors too.
  const auto fixed = static_cast<std::size_t>(asr_thread_setting());
  // With ten stretches, eight cores and no fixed setting this is 4; a setting of 2 makes it 2.
  const std::size_t count =
      std::min({stretches.size(), fixed > 0 ? fixed : kMostAtOnce, kMostAtOnce, cores});
  // Must come before the threads start, since they hold references into this vector.
  if (detectors_.size() < count) detectors_.resize(count);
  std::atomic<std::size_t> next = 0;
  // Each stretch is heard from a fresh start, so whichever detector takes it hears the same.
  const auto listen = [&](std::unique_ptr<Segmenter>& detector) {
    // Runs on the listening thread, so `make_` may be called by several at once.
    if (!detector) detector = make_();
    // The atomic counter gives each index to one thread, so writing `heard[i]` needs no lock.
    for (std::size_t i = next++; i < stretches.size(); i = next++) {
      heard[i] = detect_speech(*detector, recording_, stretches[i].from, stretches[i].to);
    }
  };
  {
    std::vector<std::jthread> others;
    for (std::size_t d = 1; d < count; ++d) others.emplace_back(listen, std::ref(detectors_[d]));
    if (count > 0) listen(detectors_.front());
  }  // Joins them.
  return heard;
}

// The returned function keeps a reference and a span, so `detectors` and the data behind `gated`
// must outlive it.
HearSpeech hear_within(SpeechDetectors& detectors, std::span<const HeardSpeech> gated) {
  return [&detectors, gated](std::span<const Stretch> stretches) {
    std::vector<Stretch> parts;
    std::vector<std::size_t> part_of;
    for (std::size_t i = 0; i < stretches.size(); ++i) {
      for (const HeardSpeech& speech : gated) {
        const Duration from = std::max(stretches[i].from, speech.begin);
        const Duration to = std::min(stretches[i].to, speech.end);
        // A stretch of 2 s to 6 s over gated speech at 1–3 s and 5–9 s yields the parts 2–3 s and
        // 5–6 s.
        if (from >= to) continue;
        parts.push_back({from, to});
        part_of.push_back(i);
      }
    }
    const std::vector<std::vector<HeardSpeech>> heard_in_parts = detectors.hear(parts);
    std::vector<std::vector<HeardSpeech>> heard(stretches.size());
    for (std::size_t k = 0; k < parts.size(); ++k)
      std::ranges::copy(heard_in_parts[k], std::back_inserter(heard[part_of[k]]));
    return heard;
  };
}

}  // namespace dorsk::file_transcription
