#include "file_transcription/windows.h"

#include "dorsk/core/quiet_point.h"

namespace dorsk::file_transcription {

std::size_t first_window_size(SampleView samples) {
  constexpr std::size_t kShortest = kSpeechRate * 59 / 2;
  return samples.size() <= kLongestFileWindow
             ? samples.size()
             : quietest_point(samples, kShortest, kLongestFileWindow);
}

std::vector<SampleView> split_file_windows(SampleView samples) {
  std::vector<SampleView> windows;
  while (!samples.empty()) {
    const std::size_t size = first_window_size(samples);
    windows.push_back(samples.first(size));
    samples = samples.subspan(size);
  }
  return windows;
}

CoreResult<Transcript> transcribe_recording(OfflineEngine& engine, SampleView samples,
                                            const TranscribeOptions& options) {
  if (engine.wants_whole_file()) return engine.transcribe_long(samples, kSpeechRate, options);

  TranscribeRequest::FileWindow mode{options};
  mode.options.progress = nullptr;
  const std::vector<SampleView> windows = split_file_windows(samples);
  Transcript segments;
  for (std::size_t i = 0; i < windows.size() && !options.cancelled(); ++i) {
    Transcript heard = TRY(engine.transcribe_with(windows[i], kSpeechRate, {i, mode}));
    for (TranscriptSegment& segment : heard) {
      shift_segment(segment, samples_to_duration(windows[i].data() - samples.data()));
      segments.push_back(std::move(segment));
    }
    options.progress(static_cast<std::uint32_t>((i + 1) * 100 / windows.size()));
  }
  return segments;
}

}  // namespace dorsk::file_transcription
