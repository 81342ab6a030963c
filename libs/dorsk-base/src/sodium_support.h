/*
 * Starts libsodium once and converts between string and byte pointers.
 */
#pragma once

#include <sodium.h>

#include <string>
#include <string_view>

#include "dorsk/base/panic.h"

namespace dorsk {

inline void initialise_sodium() {
  // The static runs sodium_init once, even with concurrent first callers; it returns 1 if already
  // initialised, so only negatives are failures.
  static const int status = sodium_init();
  if (status < 0) panic("libsodium cannot be initialised");
}

inline const unsigned char* unsigned_bytes(std::string_view bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.data());
}

inline unsigned char* writable_bytes(std::string& bytes) {
  return reinterpret_cast<unsigned char*>(bytes.data());
}

}  // namespace dorsk
