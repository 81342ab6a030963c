#pragma once

#include "dorsk/core/audio.h"

namespace dorsk {

/// Where to cut speech at `kSpeechRate`: the start of the quietest 20 ms, tried every 10 ms from
/// sample `first` to sample `last`. The earliest of equals wins; the middle serves when none fits.
std::size_t quietest_point(SampleView samples, std::size_t first, std::size_t last);

}  // namespace dorsk
