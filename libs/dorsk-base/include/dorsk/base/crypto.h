#pragma once

#include <string>
#include <string_view>

#include "dorsk/base/file.h"

namespace dorsk {

/// The 32 bytes of the digest.
std::string sha256(std::string_view bytes);
/// Reads the file in blocks, so its size does not matter.
IoResult<std::string> sha256_of_file(const Path& path);

/// Takes a time that tells nothing about where two secrets of one length differ.
bool equals_in_constant_time(std::string_view a, std::string_view b);

/// From the system's cryptographic generator.
std::string random_bytes(std::size_t count);

}  // namespace dorsk
