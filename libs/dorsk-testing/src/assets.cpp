/*
 * Supplies audio for tests, either read from prepared recordings or computed, and measures its
 * level. Samples are floats with full scale at 1.
 */
#include "dorsk/testing/assets.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "dorsk/base/panic.h"

namespace dorsk::testing {

Path asset(std::string_view name) {
  Path path = Path(TALLOWICK_ASSETS) / name;
  if (!exists(path)) panic(fmt::format("{} is missing; scripts/test prepares it", path.string()));
  return path;
}

std::vector<float> speech(std::string_view name) {
  constexpr std::size_t kHeaderSize = 44;
  const std::string wav = read_file(asset(fmt::format("speech/{}.wav", name))).value();
  std::vector<float> samples;
  // Two bytes make a sample, and the condition leaves out an odd byte at the end.
  for (std::size_t at = kHeaderSize; at + 1 < wav.size(); at += 2) {
    std::int16_t sample = 0;
    std::memcpy(&sample, &wav[at], sizeof sample);
    // Maps -32768 to exactly -1 and 32767 to just below 1.
    samples.push_back(static_cast<float>(sample) / 32768);
  }
  return samples;
}

std::vector<float> sine(double hertz, unsigned rate, std::size_t count, float amplitude) {
  std::vector<float> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double phase = 2 * std::numbers::pi * hertz * static_cast<double>(i) / rate;
    samples[i] = amplitude * static_cast<float>(std::sin(phase));
  }
  return samples;
}

double level_db(std::span<const float> samples) {
  // Starts just above zero so that silence gives a very low level, not the logarithm of zero.
  double energy = 1e-20;
  for (double sample : samples) energy += sample * sample;
  // Ten times the logarithm of the mean square equals twenty times that of the RMS: a constant 0.5
  // gives about -6 dB.
  return 10 * std::log10(energy / static_cast<double>(samples.size()));
}

}  // namespace dorsk::testing
