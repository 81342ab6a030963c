/*
 * Decodes a media file to frames for a sink, or to one mono recording at the speech rate. Both
 * entry points share decode(), which opens the bytes, finds the track, reports the declared length
 * and then runs the track decoder.
 */
#include "dorsk/audio/media.h"

#include "dorsk/audio/dsp.h"
#include "dorsk/base/text.h"
#include "media/sample_buffer.h"
#include "media/track_decoder.h"

namespace dorsk::audio {
namespace {

std::string media_name(const Path& path) {
  std::string name = path.filename();
  return name.empty() || !is_valid_utf8(name) ? "media" : name;
}

CoreResult<DecodedMedia> decode(const Path& path, const FrameSink& sink,
                                const std::function<void(Duration)>& on_declared_duration) {
  const auto bytes = open_byte_source(path);
  if (!bytes) return audio_failure("open {}: {}", path.string(), bytes.error().message());
  const auto demuxer = TRY(Demuxer::open(**bytes, path));
  // Has to come before decoding: decode_speech_recording() creates its buffer in this callback,
  // and its sink writes to that buffer without checking.
  on_declared_duration(demuxer->declared_duration());
  const Duration duration = TRY(decode_track(*demuxer, sink));
  // A track that opens but yields no samples is an error, not an empty recording.
  if (duration == 0ns) return audio_failure("no audio decoded from {}", path.string());
  return DecodedMedia{{media_name(path), SourceKind::File}, duration};
}

}  // namespace

CoreResult<DecodedMedia> decode_media_file(const Path& path, const FrameSink& sink) {
  return decode(path, sink, [](Duration) {});
}

CoreResult<SpeechRecording> decode_speech_recording(const Path& path,
                                                    const std::function<bool()>& cancelled) {
  std::optional<SampleBuffer> samples;
  const auto append = [&](const AudioFrame& frame) {
    // Each frame is converted by itself: 100 ms of stereo at 48 kHz shrink from 9600 samples to
    // 4800 and then to 1600.
    samples->append(resample_linear(downmix_to_mono(frame.samples, frame.channels),
                                    frame.sample_rate, kSpeechRate));
    // An empty function means the caller cannot cancel. Cancelling ends decoding early but is no
    // error: the audio up to that point is returned.
    return !cancelled || !cancelled();
  };
  DecodedMedia media =
      TRY(decode(path, append, [&](Duration declared) { samples.emplace(declared); }));
  return SpeechRecording{std::move(media), std::move(*samples).take()};
}

}  // namespace dorsk::audio
