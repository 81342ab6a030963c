/*
 * Encrypts and authenticates strings with ChaCha20-Poly1305 under a key that is wiped on
 * destruction. A sealed string is the nonce, then the ciphertext, then the tag, so open needs
 * nothing but the key and that string.
 */
#include "dorsk/base/sealing.h"

#include "dorsk/base/crypto.h"
#include "dorsk/base/encoding.h"
#include "sodium_support.h"

namespace dorsk {
namespace {

constexpr std::size_t kNonceSize = crypto_aead_chacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagSize = crypto_aead_chacha20poly1305_ietf_ABYTES;

}  // namespace

SealingKey SealingKey::generate() {
  initialise_sodium();
  SealingKey key;
  crypto_aead_chacha20poly1305_ietf_keygen(key.bytes_.data());
  return key;
}

std::optional<SealingKey> SealingKey::from_base64(std::string_view text) {
  initialise_sodium();
  SealingKey key;
  std::size_t size = 0;
  const int status =
      sodium_base642bin(key.bytes_.data(), key.bytes_.size(), text.data(), text.size(), nullptr,
                        &size, nullptr, sodium_base64_VARIANT_ORIGINAL);
  // Longer input already fails the decode; the size check turns away a key that is too short.
  if (status != 0 || size != key.bytes_.size()) return std::nullopt;
  return key;
}

SealingKey::~SealingKey() { sodium_memzero(bytes_.data(), bytes_.size()); }

std::string SealingKey::to_base64() const {
  return dorsk::to_base64({reinterpret_cast<const char*>(bytes_.data()), bytes_.size()});
}

std::string SealingKey::seal(std::string_view plaintext) const {
  // A fresh nonce for each call, since one key must not use a nonce twice. With 12 bytes of nonce
  // and 16 of tag, 5 bytes of text seal to 33.
  std::string sealed = random_bytes(kNonceSize);
  sealed.resize(kNonceSize + plaintext.size() + kTagSize);
  crypto_aead_chacha20poly1305_ietf_encrypt(writable_bytes(sealed) + kNonceSize, nullptr,
                                            unsigned_bytes(plaintext), plaintext.size(), nullptr, 0,
                                            nullptr, unsigned_bytes(sealed), bytes_.data());
  return sealed;
}

std::optional<std::string> SealingKey::open(std::string_view sealed) const {
  // Keeps the subtraction below from wrapping around. Exactly 28 bytes can be valid and then hold
  // an empty text.
  if (sealed.size() < kNonceSize + kTagSize) return std::nullopt;
  const std::string_view ciphertext = sealed.substr(kNonceSize);
  std::string plaintext(ciphertext.size() - kTagSize, '\0');
  const int status = crypto_aead_chacha20poly1305_ietf_decrypt(
      writable_bytes(plaintext), nullptr, nullptr, unsigned_bytes(ciphertext), ciphertext.size(),
      nullptr, 0, unsigned_bytes(sealed), bytes_.data());
  // Authentication failed: another key, or bytes that changed since sealing.
  if (status != 0) return std::nullopt;
  return plaintext;
}

}  // namespace dorsk
