#pragma once

#include <cstdint>

namespace dorsk::platform {

/// 0 when the system does not say.
std::uint64_t physical_memory_bytes();

}  // namespace dorsk::platform
