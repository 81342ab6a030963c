/*
 * Derives a thread count from how busy other programs kept the processors between two tick
 * readings. The constructor takes the first reading, and `now` compares a new one with it. With a
 * fixed count there is no reader, and `now` returns that count.
 */
#include "dorsk/core/recogniser_threads.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "dorsk/base/environment.h"

namespace dorsk {

RecogniserThreads RecogniserThreads::fixed_or_adapting(int count) {
  if (count > 0) return RecogniserThreads(count);
  return RecogniserThreads(physical_core_count(), read_processor_ticks);
}

RecogniserThreads::RecogniserThreads(unsigned cores, ReadTicks read)
    : cores_(static_cast<int>(std::max(cores, 1U))), read_(std::move(read)) {
  last_.lock()->count = cores_;
  last_.lock()->ticks = read_();
}

RecogniserThreads::RecogniserThreads(int count) : cores_(std::max(count, 1)) {
  last_.lock()->count = cores_;
}

int RecogniserThreads::now() {
  if (!read_) return cores_;
  auto last = last_.lock();
  std::optional<ProcessorTicks> ticks = read_();
  if (!ticks || !last->ticks) {
    // With a reading missing there is nothing to compare, so the last count stands.
    last->ticks = ticks;
    return last->count;
  }
  std::optional<double> elsewhere = processors_busy_elsewhere(*last->ticks, *ticks);
  if (!elsewhere && !last->measured) {
    // Once, at the start, the load is worth the short wait that telling it takes.
    std::this_thread::sleep_for(kShortestLook);
    ticks = read_();
    if (ticks) elsewhere = processors_busy_elsewhere(*last->ticks, *ticks);
  }
  // The old reading stays as the baseline, so that the interval grows over quick calls until it
  // can be measured.
  if (!elsewhere) return last->count;
  const int free = cores_ - static_cast<int>(std::lround(*elsewhere));
  // With 8 cores and 4.6 busy elsewhere, 8 - 5 leaves 3; with 7.8 busy, 0 is raised to 2. The
  // inner `min` keeps the lower bound from exceeding the upper on a single core.
  last->count = std::clamp(free, std::min(kFewest, cores_), cores_);
  last->ticks = ticks;
  last->measured = true;
  return last->count;
}

}  // namespace dorsk
