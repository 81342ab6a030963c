#pragma once

#include "dorsk/core/audio.h"

namespace dorsk::cloud {

/// A whole mono 16-bit WAV file. Fails for a rate of 0 and beyond the format's 4 GiB.
CoreResult<std::string> encode_wav_pcm16(SampleView samples, std::uint32_t rate);

}  // namespace dorsk::cloud
