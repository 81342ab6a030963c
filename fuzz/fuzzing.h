/*
 * Turns a function over a string view into a libFuzzer entry point and gives it a check that
 * aborts, which the fuzzer reports as a crash. Input for code that wants a path goes through an
 * anonymous file in memory.
 */
#pragma once

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "dorsk/base/file.h"

/// Defines the target: `FUZZ(bytes) { ... }`, where `bytes` is a `std::string_view`.
#define FUZZ(bytes)                                                                   \
  static void fuzz_one(std::string_view bytes);                                       \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
    fuzz_one({reinterpret_cast<const char*>(data), size});                            \
    return 0;                                                                         \
  }                                                                                   \
  static void fuzz_one(std::string_view bytes)

namespace dorsk::fuzzing {

// Unlike assert, this still checks when NDEBUG is defined.
inline void require(bool holds) {
  if (!holds) std::abort();
}

/// A file in memory, for code that takes a path.
class MemoryFile {
 public:
  explicit MemoryFile(std::string_view bytes) { require(file_.write_all(bytes).has_value()); }
  // The path works only in this process and while the object lives, as it names the open
  // descriptor.
  Path path() const { return fmt::format("/proc/self/fd/{}", file_.descriptor()); }

 private:
  File file_{::memfd_create("input", MFD_CLOEXEC)};
};

}  // namespace dorsk::fuzzing
