/*
 * Decodes arbitrary bytes as a media file, then resamples and levels each frame, requiring whole
 * frames and samples within -1 to 1.
 */
#include "dorsk/audio/media.h"

#include "dorsk/audio/dsp.h"
#include "fuzzing.h"

using namespace dorsk;

FUZZ(bytes) {
  const fuzzing::MemoryFile file(bytes);
  audio::Resampler resampler;
  int frames = 0;
  (void)audio::decode_media_file(file.path(), [&](const AudioFrame& frame) {
    fuzzing::require(frame.sample_rate > 0 && frame.samples.size() % frame.channels == 0);
    Samples mono = resampler.resample_frame(frame);
    audio::normalize_speech_level(mono);
    for (float sample : mono) fuzzing::require(std::abs(sample) <= 1);
    // Turns false at the twentieth frame, which bounds the work per input.
    return ++frames < 20;
  });
}
