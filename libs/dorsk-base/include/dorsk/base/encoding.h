#pragma once

#include <optional>
#include <string>
#include <string_view>

// Bytes are held in std::string, like text.

namespace dorsk {

/// Lower case.
std::string to_hex(std::string_view bytes);

enum class Base64 {
  Standard,  ///< With "+", "/" and padding.
  UrlSafe,   ///< With "-" and "_", without padding.
};

std::string to_base64(std::string_view bytes, Base64 alphabet = Base64::Standard);
std::optional<std::string> from_base64(std::string_view text, Base64 alphabet = Base64::Standard);

/// Writes every byte but letters, digits and "-._~" as %XX, so the result is inert in any part of
/// a URL.
std::string percent_encode(std::string_view text);
/// A "%" that two hexadecimal digits do not follow stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace dorsk
