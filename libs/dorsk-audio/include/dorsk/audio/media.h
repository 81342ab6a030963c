#pragma once

#include <functional>

#include "dorsk/base/file.h"
#include "dorsk/core/audio.h"

// Reads the first audio track of a local MP4, Matroska, Ogg, WAV, FLAC, MPEG audio or ADTS file.
// Malformed packets are skipped and a truncated file gives what it has. Failures are of the
// audio kind.

namespace dorsk::audio {

struct DecodedMedia {
  SourceInfo info;
  Duration duration{};
};

/// Takes the next frame; returns false to end the decoding early.
using FrameSink = std::function<bool(const AudioFrame&)>;

/// Streams the file through `sink` in frames of 100 ms, each with its own format and its offset
/// in the file. A frame is shorter only at the end and before a change of format.
CoreResult<DecodedMedia> decode_media_file(const Path& path, const FrameSink& sink);

struct SpeechRecording {
  DecodedMedia media;
  Samples samples;  ///< Mono at `kSpeechRate`.
};

/// Converts while it decodes, so only the result is ever held. When `cancelled` says yes, it
/// returns what it has so far.
CoreResult<SpeechRecording> decode_speech_recording(const Path& path,
                                                    const std::function<bool()>& cancelled = {});

}  // namespace dorsk::audio
