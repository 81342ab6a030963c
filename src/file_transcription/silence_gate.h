#pragma once

#include "dorsk/core/stages.h"
#include "dorsk/pipeline/gate.h"

namespace dorsk::file_transcription {

/// Where the detector heard speech, on the recording's timeline.
struct HeardSpeech {
  Duration begin{};
  Duration end{};

  bool operator==(const HeardSpeech&) const = default;
};

/// The speech of a recording, with some of the recording around each stretch, without the
/// silence between.
struct GatedSpeech {
  Samples samples;
  std::vector<pipeline::GatedSpan> spans;  ///< Empty when no speech was found.
  std::vector<HeardSpeech> heard;          ///< For each span, the part that is not its margin.
};

/// After a stop request, gives what it has found so far.
GatedSpeech gate_speech(Segmenter& segmenter, SampleView recording, const std::stop_token& stop);

/// Takes the times of what was recognised in gated speech back to the recording.
void restore_recording_times(Transcript& segments, std::span<const pipeline::GatedSpan> spans);

/// Whisper may stretch a segment's end over a silence that was cut out after its last word, and
/// on over the speech after it, which then has no text and counts as heard. Such a segment ends
/// in the middle of that silence instead, so that the speech after it is heard again. `heard` and
/// `segments` on the gated timeline.
void end_in_silence_after_words(Transcript& segments, std::span<const HeardSpeech> heard);

/// An engine may begin a segment where the audio it was given begins. Keeps segments from
/// reaching far into the margins kept around the speech.
void keep_to_heard_speech(Transcript& segments, std::span<const HeardSpeech> heard);

}  // namespace dorsk::file_transcription
