#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace dorsk {

/// A key for ChaCha20-Poly1305 (RFC 8439). Its memory is wiped when it goes.
class SealingKey {
 public:
  static SealingKey generate();
  /// None unless `text` is the padded standard Base64 of exactly 32 bytes.
  static std::optional<SealingKey> from_base64(std::string_view text);

  ~SealingKey();

  std::string to_base64() const;

  /// A fresh 12-byte nonce, the ciphertext and the 16-byte tag.
  std::string seal(std::string_view plaintext) const;
  /// None when `sealed` has been changed, or was sealed with another key.
  std::optional<std::string> open(std::string_view sealed) const;

 private:
  SealingKey() = default;

  std::array<unsigned char, 32> bytes_{};
};

}  // namespace dorsk
