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

/// With no text before to guide it, Whisper times the words of a window begun in more silence than
/// this seconds early, some where nobody speaks yet, and writes its last sentences again.
constexpr Duration kLongSilenceFirst = 2s;
/// Guided by the text before, Whisper reads on well over pauses of several seconds between sayings,
/// and decoding on afresh would lose that guide. A window begun in a silence longer than people
/// pause between sayings times its words seconds early too, or leaves sayings out.
constexpr Duration kLongSilenceBetween = 10s;

/// Whether `hear` finds speech between two times. Listening has its cost, and after most windows
/// the next saying begins within a breath, so the first seconds are heard on their own first.
bool speech_follows(const HearSpeech& hear, Duration from, Duration to) {
  constexpr Duration kFirstHeard = 2s;
  const auto heard_within = [&](Stretch stretch) {
    return speech_within(stretch, hear_one(hear, stretch)) > Duration{};
  };
  const Stretch first{from, std::min(from + kFirstHeard, to)};
  return heard_within(first) || (first.to < to && heard_within({from, to}));
}

/// Where decoding that has reached `at` reads on from: a little before the speech after a silence
/// there of `long_silence` or more, if one follows, and else `at`. A little of the silence is kept,
/// as the speech gate keeps, for the detector hears a saying begin after its first sounds. Where it
/// hears no more speech, the engine may still hear a talker too quiet for it.
std::size_t past_a_long_silence(const HearSpeech& hear, SampleView samples, std::size_t at,
                                Duration long_silence) {
  constexpr Duration kBeforeSpeech = 800ms;
  if (!hear || at >= samples.size()) return at;
  const Duration from = samples_to_duration(at);
  const Duration length = samples_to_duration(samples.size());
  if (speech_follows(hear, from, std::min(from + long_silence, length))) return at;
  const auto begins = first_speech_begins(hear, {from, length});
  if (!begins || *begins < from + long_silence) return at;
  return std::clamp(duration_to_samples(*begins - kBeforeSpeech), at, samples.size());
}

/// The engine over the whole recording, from a little before its first speech, call after call.
/// Where a window's text goes round in a loop, the engine stops before it, and decodes on from
/// there without the text that led into it: prompted with a loop, each window after it would
/// repeat it over other speech. A window decoded so afresh may still go round, for the speech
/// itself may repeat, and is kept. Where a long silence follows a window, the engine stops too, and
/// decodes on from a little before the speech after it.
class WholeRecording {
 public:
  WholeRecording(OfflineEngine& engine, SampleView samples, const TranscribeOptions& options,
                 const HearSpeech& hear)
      : engine_(engine), samples_(samples), options_(options), hear_(hear) {}

  CoreResult<Transcript> decode() {
    from_ = past_a_long_silence(hear_, samples_, 0, kLongSilenceFirst);
    for (;;) {
      TRY(decode_on());
      if (looped_) {
        read_on_afresh();
      } else if (resumes_) {
        from_ = *resumes_;
        afresh_ = false;
        watch_ = options_.carry_context;
      } else {
        return std::move(segments_);
      }
    }
  }

 private:
  /// One call of the engine, from `from_` to where it stops.
  CoreResult<> decode_on() {
    looped_ = false;
    resumes_.reset();
    TranscribeOptions call = options_;
    call.forget_earlier_calls = afresh_;
    if (watch_)
      call.window_goes_round = [this](std::string_view text) { return window_goes_round(text); };
    if (hear_) call.silence_follows = [this](Duration reached) { return silence_follows(reached); };
    if (options_.progress) call.progress = [this](std::uint32_t percent) { show(percent); };
    first_window_heard_ = !afresh_;
    Transcript heard = TRY(engine_.transcribe_long(samples_.subspan(from_), kSpeechRate, call));
    for (TranscriptSegment& segment : heard) {
      shift_segment(segment, samples_to_duration(from_));
      segments_.push_back(std::move(segment));
    }
    return {};
  }

  /// Decoded afresh, the first window has no text before it that could lead it into a loop.
  bool window_goes_round(std::string_view text) {
    if (!std::exchange(first_window_heard_, true)) return false;
    return looped_ = goes_round(text);
  }

  bool silence_follows(Duration reached) {
    const std::size_t at = std::min(from_ + duration_to_samples(reached), samples_.size());
    const std::size_t on = past_a_long_silence(hear_, samples_, at, kLongSilenceBetween);
    if (on > at) resumes_ = on;
    return resumes_.has_value();
  }

  void read_on_afresh() {
    const std::size_t reached = segments_.empty() ? 0 : duration_to_samples(segments_.back().end);
    // Where decoding afresh got no further, the rest is read on as it comes.
    watch_ = reached > from_;
    from_ = std::clamp(reached, from_, samples_.size());
    afresh_ = true;
  }

  /// The window left out was told as done already.
  void show(std::uint32_t percent) {
    const std::size_t done = from_ + (samples_.size() - from_) * percent / 100;
    const std::size_t all = std::max<std::size_t>(samples_.size(), 1);
    shown_ = std::max(shown_, static_cast<std::uint32_t>(done * 100 / all));
    options_.progress(shown_);
  }

  OfflineEngine& engine_;
  SampleView samples_;
  const TranscribeOptions& options_;
  const HearSpeech& hear_;
  Transcript segments_;
  std::size_t from_ = 0;
  std::uint32_t shown_ = 0;
  bool afresh_ = false;
  // Without the text before to guide it, a window goes round only where its own speech leads.
  bool watch_ = options_.carry_context;
  bool first_window_heard_ = true;
  bool looped_ = false;
  std::optional<std::size_t> resumes_;
};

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

}  // namespace

CoreResult<Transcript> transcribe_recording(OfflineEngine& engine, SampleView samples,
                                            const TranscribeOptions& options,
                                            const HearSpeech& hear) {
  if (engine.wants_whole_file()) return WholeRecording(engine, samples, options, hear).decode();
  const std::size_t begin = past_a_long_silence(hear, samples, 0, kLongSilenceFirst);
  Transcript segments = TRY(transcribe_window_by_window(engine, samples.subspan(begin), options));
  for (TranscriptSegment& segment : segments) shift_segment(segment, samples_to_duration(begin));
  return segments;
}

}  // namespace dorsk::file_transcription
