/*
 * Slides a window over the samples and compares sums of squares, which need no mean or root
 * because all windows are equally long.
 */
#include "dorsk/core/quiet_point.h"

#include <limits>
#include <numeric>

namespace dorsk {

std::size_t quietest_point(SampleView samples, std::size_t first, std::size_t last) {
  constexpr std::size_t kFrame = kSpeechRate / 50;
  constexpr std::size_t kStep = kSpeechRate / 100;
  std::size_t best = std::midpoint(first, last);
  float lowest = std::numeric_limits<float>::max();
  // `last` bounds where a window starts, so the window itself may reach beyond it.
  for (std::size_t start = first; start <= last && start + kFrame <= samples.size();
       start += kStep) {
    const SampleView frame = samples.subspan(start, kFrame);
    const float energy = std::inner_product(frame.begin(), frame.end(), frame.begin(), 0.0F);
    if (energy < lowest) {
      lowest = energy;
      best = start;
    }
  }
  return best;
}

}  // namespace dorsk
