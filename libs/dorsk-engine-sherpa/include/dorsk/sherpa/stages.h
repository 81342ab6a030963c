#pragma once

#include <memory>

#include "dorsk/base/file.h"
#include "dorsk/core/speakers.h"
#include "dorsk/core/stages.h"

// The audio stages that run on the speech toolkit's small models.

namespace dorsk::sherpa {

/// Chunk times count the samples given to the segmenter; the times passed along are not used.
/// `DORSK_VAD_MIN_SILENCE_SECS` sets the pause that ends a chunk.
CoreResult<std::unique_ptr<Segmenter>> create_silero_segmenter(const Path& model);

/// Cleans one continuous stream, in blocks of any length, and delays it by 32 ms. Audio that is
/// not at `kSpeechRate` passes untouched.
CoreResult<std::unique_ptr<Denoiser>> create_gtcrn_denoiser(const Path& model);

/// Numbers the voices of a live session as they appear, tuned by `DORSK_LIVE_DIARIZE_SIMILARITY`
/// and `DORSK_LIVE_DIARIZE_MIN_NEW_SPEAKER_SECS`.
CoreResult<std::unique_ptr<SpeakerEmbedder>> create_speaker_identifier(const Path& model_dir);

/// Who speaks when in a whole recording at `kSpeechRate`, sorted by start. A recording without
/// speech is an error, and so is a stop request, which is heeded only in the second half of the
/// work.
CoreResult<std::vector<SpeakerTurn>> diarize_recording(const Path& model_dir, SampleView samples,
                                                       std::stop_token stop = {});

}  // namespace dorsk::sherpa
