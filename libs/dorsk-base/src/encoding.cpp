/*
 * Turns bytes into hex, Base64 and percent-encoded text and back. Base64 decoding is strict and
 * gives none for bad input, while percent decoding copies through what it cannot decode.
 */
#include "dorsk/base/encoding.h"

#include <fmt/core.h>

#include <algorithm>
#include <charconv>

#include "sodium_support.h"

namespace dorsk {
namespace {

int sodium_variant(Base64 alphabet) {
  return alphabet == Base64::Standard ? sodium_base64_VARIANT_ORIGINAL
                                      : sodium_base64_VARIANT_URLSAFE_NO_PADDING;
}

bool is_unreserved(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string to_hex(std::string_view bytes) {
  std::string text(bytes.size() * 2, '\0');
  // The function also writes a closing NUL. It lands on the string's own terminator, hence the
  // size plus one.
  sodium_bin2hex(text.data(), text.size() + 1, unsigned_bytes(bytes), bytes.size());
  return text;
}

std::string to_base64(std::string_view bytes, Base64 alphabet) {
  const int variant = sodium_variant(alphabet);
  // The library's length counts the closing NUL, which the string does not.
  std::string text(sodium_base64_encoded_len(bytes.size(), variant) - 1, '\0');
  sodium_bin2base64(text.data(), text.size() + 1, unsigned_bytes(bytes), bytes.size(), variant);
  return text;
}

std::optional<std::string> from_base64(std::string_view text, Base64 alphabet) {
  if (text.empty()) return "";
  // libsodium reads every byte beyond ASCII as the alphabet's last digit.
  if (std::ranges::any_of(text, [](unsigned char c) { return c > 0x7F; })) return std::nullopt;
  // Four digits give three bytes, and an unpadded tail gives up to two more: 7 digits need 3 + 2 =
  // 5.
  std::string bytes(text.size() / 4 * 3 + 2, '\0');
  std::size_t size = 0;
  // With no end pointer, the library fails on text left over after the last digit instead of
  // stopping there.
  if (sodium_base642bin(writable_bytes(bytes), bytes.size(), text.data(), text.size(), nullptr,
                        &size, nullptr, sodium_variant(alphabet)) != 0) {
    return std::nullopt;
  }
  bytes.resize(size);
  return bytes;
}

std::string percent_encode(std::string_view text) {
  std::string encoded;
  for (char c : text) {
    if (is_unreserved(c)) {
      encoded += c;
    } else {
      // Without the cast, a byte above 0x7F could be formatted as a negative number.
      encoded += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    }
  }
  return encoded;
}

std::string percent_decode(std::string_view text) {
  std::string decoded;
  while (!text.empty()) {
    unsigned char byte = 0;
    // Both digits must be consumed: "%41" becomes "A", while "%4x" and a "%4" at the end keep
    // their percent sign.
    const bool escaped =
        text.size() >= 3 && text[0] == '%' &&
        std::from_chars(&text[1], text.data() + 3, byte, 16).ptr == text.data() + 3;
    decoded += escaped ? static_cast<char>(byte) : text[0];
    text.remove_prefix(escaped ? 3 : 1);
  }
  return decoded;
}

}  // namespace dorsk
