#pragma once

#include <string>
#include <string_view>

#include "dorsk/core/audio.h"

// Signed 16-bit little-endian samples, without a header.

namespace dorsk {

/// Clamps to -1..1, scales by 32767 and rounds halves away from zero. NaN becomes silence.
std::string to_pcm16(SampleView samples);

/// The same, but cut towards zero, and onto the end of `bytes` so that no second buffer is needed.
void append_truncated_pcm16(std::string& bytes, SampleView samples);

/// Divides by 32768. An odd last byte is ignored.
Samples from_pcm16(std::string_view bytes);

}  // namespace dorsk
