/*
 * Reads environment variables as UTF-8 text or numbers, and counts the physical cores open to this
 * process.
 */
#include "dorsk/base/environment.h"

#include <sched.h>

#include <cstdlib>
#include <set>
#include <thread>

#include "dorsk/base/file.h"
#include "dorsk/base/numbers.h"
#include "dorsk/base/text.h"

namespace dorsk {

std::optional<std::string> env_var(const char* name) {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the program never changes its environment.
  const char* value = std::getenv(name);
  if (!value || !is_valid_utf8(value)) return std::nullopt;
  return value;
}

std::optional<double> env_number(const char* name) {
  return parse_f64(trim(env_var(name).value_or("")));
}

unsigned physical_core_count() {
  cpu_set_t allowed;
  // Processors outside the affinity mask are not counted, as when the process is pinned to a few.
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
    return std::max(std::thread::hardware_concurrency(), 1U);
  }
  // The logical processors of one core all name the same siblings.
  std::set<std::string> cores;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    const auto path = fmt::format("/sys/devices/system/cpu/cpu{}/topology/thread_siblings", cpu);
    // Eight processors in pairs give four distinct texts, so four cores. An unreadable file adds
    // its own path, which counts that processor as a core.
    cores.insert(read_file(path).value_or(path));
  }
  return std::max<unsigned>(cores.size(), 1);
}

}  // namespace dorsk
