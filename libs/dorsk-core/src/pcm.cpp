/*
 * Converts samples to and from 16-bit bytes, low byte first; the two encoders share `append_pcm16`
 * and differ only in how they drop the fraction.
 */
#include "dorsk/core/pcm.h"

#include <algorithm>

#include "dorsk/base/numbers.h"

namespace dorsk {
namespace {

void append_pcm16(std::string& bytes, SampleView samples, auto to_whole) {
  bytes.reserve(bytes.size() + samples.size() * 2);
  for (const float sample : samples) {
    // A sample of 0.5 scales to 16383.5, which becomes 16384 when rounded and 16383 when cut.
    // `std::clamp` lets NaN through to the cast.
    const auto value =
        saturating_cast<std::int16_t>(to_whole(std::clamp(sample, -1.0F, 1.0F) * 32767.0F));
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8);
  }
}

}  // namespace

std::string to_pcm16(SampleView samples) {
  std::string bytes;
  append_pcm16(bytes, samples, [](float level) { return std::round(level); });
  return bytes;
}

void append_truncated_pcm16(std::string& bytes, SampleView samples) {
  append_pcm16(bytes, samples, [](float level) { return std::trunc(level); });
}

Samples from_pcm16(std::string_view bytes) {
  Samples samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Where `char` is signed, a low byte of 0xFF would otherwise widen to -1 and overwrite the
    // high byte.
    const auto low = static_cast<std::uint8_t>(bytes[2 * i]);
    const auto high = static_cast<std::uint8_t>(bytes[2 * i + 1]);
    // The inner cast restores the sign: 0x8000 becomes -32768, hence -1.0.
    samples[i] = static_cast<float>(static_cast<std::int16_t>(high << 8 | low)) / 32768.0F;
  }
  return samples;
}

}  // namespace dorsk
