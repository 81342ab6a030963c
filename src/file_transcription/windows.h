#pragma once

#include "dorsk/core/engine.h"

namespace dorsk::file_transcription {

/// Cuts a recording at `kSpeechRate` into pieces of about 30 s, and never more than 30.5 s, at the
/// quietest moments.
std::vector<SampleView> split_file_windows(SampleView samples);

/// Runs an engine over a recording of any length: whole if it wants that, else window by window.
/// Both callbacks of `options` must be set.
CoreResult<Transcript> transcribe_recording(OfflineEngine& engine, SampleView samples,
                                            const TranscribeOptions& options);

}  // namespace dorsk::file_transcription
