/*
 * Wraps libsodium's BLAKE2b hash and detached Ed25519 signature check, taking and returning raw
 * bytes, not hex or base64.
 */
#include "dorsk/base/signature.h"

#include "sodium_support.h"

namespace dorsk {

std::string blake2b_512(std::string_view bytes) {
  initialise_sodium();
  std::string digest(crypto_generichash_BYTES_MAX, '\0');
  crypto_generichash(writable_bytes(digest), digest.size(), unsigned_bytes(bytes), bytes.size(),
                     nullptr, 0);
  return digest;
}

bool verify_ed25519(std::string_view message, std::string_view signature,
                    std::string_view public_key) {
  initialise_sodium();
  // Sizes come first because libsodium takes bare pointers and reads a fixed number of bytes from
  // both.
  return signature.size() == crypto_sign_BYTES && public_key.size() == crypto_sign_PUBLICKEYBYTES &&
         crypto_sign_verify_detached(unsigned_bytes(signature), unsigned_bytes(message),
                                     message.size(), unsigned_bytes(public_key)) == 0;
}

}  // namespace dorsk
