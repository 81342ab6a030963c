#pragma once

#include <span>
#include <vector>

#include "dorsk/base/file.h"

namespace dorsk::testing {

/// A file that scripts/assets has prepared. A missing one fails the test.
Path asset(std::string_view name);

/// The samples of one of the recordings in scripts/assets/speech.py, mono at 16 kHz.
std::vector<float> speech(std::string_view name);

std::vector<float> sine(double hertz, unsigned rate, std::size_t count, float amplitude = 0.5F);

/// The RMS level relative to full scale.
double level_db(std::span<const float> samples);

}  // namespace dorsk::testing
