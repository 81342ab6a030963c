#include "file_transcription/windows.h"

#include "dorsk/core/quiet_point.h"
#include "file_transcription/loops.h"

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

namespace {

/// The engine over the whole recording. Where a window's text goes round in a loop, the engine
/// stops before it, and decodes on from there without the text that led into it: prompted with
/// a loop, each window after it would repeat it over other speech. A window decoded so afresh may
/// still go round, for the speech itself may repeat, and is kept.
CoreResult<Transcript> transcribe_whole(OfflineEngine& engine, SampleView samples,
                                        const TranscribeOptions& options) {
  Transcript segments;
  std::size_t from = 0;
  std::uint32_t shown = 0;
  bool afresh = false;
  // Without the text before to guide it, a window goes round only where its own speech leads.
  bool watch = options.carry_context;
  for (;;) {
    const SampleView rest = samples.subspan(from);
    TranscribeOptions call = options;
    call.forget_earlier_calls = afresh;
    bool looped = false;
    bool first_window_heard = !afresh;
    if (watch) {
      call.window_goes_round = [&](std::string_view text) {
        if (!std::exchange(first_window_heard, true)) return false;
        return looped = goes_round(text);
      };
    }
    // The window left out was told as done already.
    if (options.progress) {
      call.progress = [&](std::uint32_t percent) {
        const std::size_t done = from + rest.size() * percent / 100;
        const std::size_t all = std::max<std::size_t>(samples.size(), 1);
        shown = std::max(shown, static_cast<std::uint32_t>(done * 100 / all));
        options.progress(shown);
      };
    }
    Transcript heard = TRY(engine.transcribe_long(rest, kSpeechRate, call));
    for (TranscriptSegment& segment : heard) {
      shift_segment(segment, samples_to_duration(from));
      segments.push_back(std::move(segment));
    }
    if (!looped) return segments;
    const std::size_t reached = segments.empty() ? 0 : duration_to_samples(segments.back().end);
    // Where decoding afresh got no further, the rest is read on as it comes.
    watch = reached > from;
    from = std::clamp(reached, from, samples.size());
    afresh = true;
  }
}

CoreResult<Transcript> transcribe_window_by_window(OfflineEngine& engine, SampleView samples,
                                                   const TranscribeOptions& options) {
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

/// Where to begin decoding a recording that `hear` listens to. After seconds of silence, Whisper
/// times the words of a first window decoded from its start seconds early, some where nobody
/// speaks yet, and writes its last sentences again. Such a recording is decoded from a little
/// before its first speech, as the speech gate keeps, for the detector hears a saying begin after
/// its first sounds.
std::size_t where_decoding_begins(SampleView samples, const HearSpeech& hear) {
  constexpr Duration kLongSilence = 2s;
  constexpr Duration kBeforeSpeech = 800ms;
  if (!hear) return 0;
  const auto begins = first_speech_begins(hear, samples_to_duration(samples.size()));
  // Where the detector hears nothing, the engine may still hear a quiet talker.
  if (!begins || *begins < kLongSilence) return 0;
  return std::min(duration_to_samples(*begins - kBeforeSpeech), samples.size());
}

}  // namespace

CoreResult<Transcript> transcribe_recording(OfflineEngine& engine, SampleView samples,
                                            const TranscribeOptions& options,
                                            const HearSpeech& hear) {
  const std::size_t begin = where_decoding_begins(samples, hear);
  const SampleView heard = samples.subspan(begin);
  Transcript segments =
      TRY(engine.wants_whole_file() ? transcribe_whole(engine, heard, options)
                                    : transcribe_window_by_window(engine, heard, options));
  for (TranscriptSegment& segment : segments) shift_segment(segment, samples_to_duration(begin));
  return segments;
}

}  // namespace dorsk::file_transcription
