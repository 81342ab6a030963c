#pragma once

#include "dorsk/core/engine.h"
#include "file_transcription/hearing.h"

namespace dorsk::file_transcription {

/// The most samples of a window of a recording at `kSpeechRate`: 30.5 s.
constexpr std::size_t kLongestFileWindow = kSpeechRate * 61 / 2;

/// How many samples the first window of `samples` takes: all of them up to the longest window,
/// and else up to the quietest moment of its last second.
std::size_t first_window_size(SampleView samples);

/// Cuts a recording at `kSpeechRate` into pieces of about 30 s, and never more than 30.5 s, at the
/// quietest moments.
std::vector<SampleView> split_file_windows(SampleView samples);

/// Runs an engine over a recording of any length: whole if it wants that, else window by window,
/// from a little before the first speech that `hear` finds in it, if given. An engine that wants
/// the whole recording begins no window in a long silence that `hear` finds either. Both callbacks
/// of `options` must be set.
CoreResult<Transcript> transcribe_recording(OfflineEngine& engine, SampleView samples,
                                            const TranscribeOptions& options,
                                            const HearSpeech& hear = {});

}  // namespace dorsk::file_transcription
