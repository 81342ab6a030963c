#pragma once

#include "dorsk/core/stages.h"
#include "dorsk/pipeline/gate.h"

namespace dorsk::file_transcription {

/// The speech of a recording without the silence between.
struct GatedSpeech {
  Samples samples;
  std::vector<pipeline::GatedSpan> spans;  ///< Empty when no speech was found.
};

/// After a stop request, gives what it has found so far.
GatedSpeech gate_speech(Segmenter& segmenter, SampleView recording, const std::stop_token& stop);

/// Takes the times of what was recognised in gated speech back to the recording.
void restore_recording_times(Transcript& segments, std::span<const pipeline::GatedSpan> spans);

}  // namespace dorsk::file_transcription
