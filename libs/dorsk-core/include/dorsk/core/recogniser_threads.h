#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "dorsk/base/guarded.h"
#include "dorsk/base/processor_load.h"

namespace dorsk {

/// How many threads a local recogniser runs its next piece of work on: a fixed number, or else
/// the physical cores that other programs leave free, and
/// never fewer than `kFewest` (or the cores, if there are fewer): a recogniser whose threads
/// outnumber the free cores waits, at every step, for the one that is not running. On a machine
/// that other programs keep wholly busy, two threads do better than one or four. Safe to call from
/// any thread.
class RecogniserThreads {
 public:
  static constexpr int kFewest = 2;
  using ReadTicks = std::function<std::optional<ProcessorTicks>()>;

  /// `count` threads if it is positive; otherwise adapts to the load on this machine.
  static RecogniserThreads fixed_or_adapting(int count);

  /// Adapts to the load that `read` tells, on `cores` physical cores.
  RecogniserThreads(unsigned cores, ReadTicks read);
  /// Always `count`.
  explicit RecogniserThreads(int count);

  /// Looks at the load since the last look, at most ten times a second.
  int now();

 private:
  /// Telling the load takes a tenth of a second of the kernel's ticks.
  static constexpr std::chrono::milliseconds kShortestLook{110};

  struct Reading {
    std::optional<ProcessorTicks> ticks;
    int count = 0;
    bool measured = false;
  };

  int cores_ = 1;
  ReadTicks read_;
  Guarded<Reading> last_;
};

}  // namespace dorsk
