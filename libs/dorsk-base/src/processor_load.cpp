#include "dorsk/base/processor_load.h"

#include <algorithm>
#include <ranges>
#include <vector>

#include "dorsk/base/file.h"
#include "dorsk/base/numbers.h"
#include "dorsk/base/text.h"

namespace dorsk {
namespace {

/// The fields of a line that are separated by spaces.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  for (const auto part : std::views::split(line, ' ')) {
    if (!part.empty()) fields.emplace_back(part.begin(), part.end());
  }
  return fields;
}

/// The aggregate "cpu" line: user nice system idle iowait irq softirq steal, and guest time,
/// which user time already holds.
bool read_system_line(std::string_view line, ProcessorTicks& ticks) {
  constexpr std::size_t kIdle = 4;
  constexpr std::size_t kIoWait = 5;
  constexpr std::size_t kLastCounted = 8;
  const auto fields = fields_of(line);
  if (fields.size() <= kIoWait) return false;
  for (std::size_t i = 1; i < std::min(fields.size(), kLastCounted + 1); ++i) {
    const auto ticks_in_state = parse_u64(fields[i]);
    if (!ticks_in_state) return false;
    ticks.total += *ticks_in_state;
    if (i == kIdle || i == kIoWait) ticks.idle += *ticks_in_state;
  }
  return true;
}

/// utime and stime are the 14th and 15th fields; the second, the command, may hold spaces.
std::optional<std::uint64_t> own_ticks(std::string_view own_stat) {
  constexpr std::size_t kUserAfterCommand = 11;  // The state is the first field after it.
  const auto close = own_stat.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  const auto fields = fields_of(own_stat.substr(close + 1));
  if (fields.size() <= kUserAfterCommand + 1) return std::nullopt;
  const auto user = parse_u64(fields[kUserAfterCommand]);
  const auto system = parse_u64(fields[kUserAfterCommand + 1]);
  if (!user || !system) return std::nullopt;
  return *user + *system;
}

}  // namespace

std::optional<ProcessorTicks> parse_processor_ticks(std::string_view system_stat,
                                                    std::string_view own_stat) {
  ProcessorTicks ticks;
  bool has_total = false;
  for (const auto part : std::views::split(system_stat, '\n')) {
    const std::string_view line(part.begin(), part.end());
    if (line.starts_with("cpu ")) {
      has_total = read_system_line(line, ticks);
    } else if (line.starts_with("cpu")) {
      ++ticks.processors;
    }
  }
  const auto own = own_ticks(own_stat);
  if (!has_total || ticks.processors == 0 || !own) return std::nullopt;
  ticks.own = *own;
  return ticks;
}

std::optional<ProcessorTicks> read_processor_ticks() {
  // Read the process's own counters last, so that they never run ahead of the system's.
  const auto system_stat = read_file("/proc/stat");
  const auto own_stat = read_file("/proc/self/stat");
  if (!system_stat || !own_stat) return std::nullopt;
  return parse_processor_ticks(*system_stat, *own_stat);
}

std::optional<double> processors_busy_elsewhere(const ProcessorTicks& from,
                                                const ProcessorTicks& to) {
  // With 100 ticks a second, a tenth of a second per processor is the least that tells.
  constexpr std::uint64_t kFewestTicksEach = 10;
  if (to.processors == 0 || to.total < from.total || to.idle < from.idle || to.own < from.own)
    return std::nullopt;
  const std::uint64_t elapsed = to.total - from.total;
  if (elapsed < kFewestTicksEach * to.processors) return std::nullopt;
  const std::uint64_t busy = elapsed - std::min(elapsed, to.idle - from.idle);
  const std::uint64_t elsewhere = busy - std::min(busy, to.own - from.own);
  return static_cast<double>(elsewhere) * to.processors / static_cast<double>(elapsed);
}

}  // namespace dorsk
