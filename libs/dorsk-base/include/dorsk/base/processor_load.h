#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// How much of the machine other programs use, from the kernel's tick counters. A recogniser
// that starts more threads than there are free cores makes each of them wait for the others.

namespace dorsk {

/// The kernel's counters at one moment, in clock ticks summed over every processor.
struct ProcessorTicks {
  std::uint64_t total = 0;  ///< In every state.
  std::uint64_t idle = 0;   ///< Idle, or waiting for input or output.
  std::uint64_t own = 0;    ///< Spent by this process, in user and in system mode.
  unsigned processors = 0;  ///< Online processors that the counters sum over.
};

/// Reads /proc/stat and /proc/self/stat; none where they cannot be read.
std::optional<ProcessorTicks> read_processor_ticks();

/// The same from the texts of those two files.
std::optional<ProcessorTicks> parse_processor_ticks(std::string_view system_stat,
                                                    std::string_view own_stat);

/// How many processors other programs kept busy between two readings, on average; none when
/// too little time passed between them to tell.
std::optional<double> processors_busy_elsewhere(const ProcessorTicks& from,
                                                const ProcessorTicks& to);

}  // namespace dorsk
