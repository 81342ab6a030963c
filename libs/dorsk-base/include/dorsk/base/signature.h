#pragma once

#include <string>
#include <string_view>

namespace dorsk {

/// The 64 bytes of the digest.
std::string blake2b_512(std::string_view bytes);

/// False also for a signature or key of the wrong size.
bool verify_ed25519(std::string_view message, std::string_view signature,
                    std::string_view public_key);

}  // namespace dorsk
