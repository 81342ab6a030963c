#include "dorsk/platform/machine.h"

#include <sys/sysinfo.h>

namespace dorsk::platform {

std::uint64_t physical_memory_bytes() {
  struct sysinfo info {};
  return ::sysinfo(&info) == 0 ? std::uint64_t{info.totalram} * info.mem_unit : 0;
}

}  // namespace dorsk::platform
