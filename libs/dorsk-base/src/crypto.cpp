/*
 * Hashes bytes or whole files with SHA-256, compares secrets and draws random bytes, all through
 * libsodium.
 */
#include "dorsk/base/crypto.h"

#include "sodium_support.h"

namespace dorsk {
namespace {

class Sha256 {
 public:
  Sha256() { crypto_hash_sha256_init(&state_); }

  void add(std::string_view bytes) {
    crypto_hash_sha256_update(&state_, unsigned_bytes(bytes), bytes.size());
  }

  std::string finish() {
    std::string digest(crypto_hash_sha256_BYTES, '\0');
    crypto_hash_sha256_final(&state_, writable_bytes(digest));
    return digest;
  }

 private:
  crypto_hash_sha256_state state_{};
};

}  // namespace

std::string sha256(std::string_view bytes) {
  Sha256 hash;
  hash.add(bytes);
  return hash.finish();
}

IoResult<std::string> sha256_of_file(const Path& path) {
  File file = TRY(File::open(path, File::Mode::Read));
  Sha256 hash;
  // One block is reused for the whole file, so memory use does not grow with it. A read of zero
  // bytes is the end.
  std::string block(kFileBlockSize, '\0');
  while (const std::size_t size = TRY(file.read(block))) hash.add({block.data(), size});
  return hash.finish();
}

bool equals_in_constant_time(std::string_view a, std::string_view b) {
  // The sizes must agree first, because `sodium_memcmp` reads the same count from both sides.
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string random_bytes(std::size_t count) {
  // libsodium has to be initialised before its generator is used.
  initialise_sodium();
  std::string bytes(count, '\0');
  randombytes_buf(bytes.data(), count);
  return bytes;
}

}  // namespace dorsk
