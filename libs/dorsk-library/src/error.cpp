/*
 * Puts a prefix for the error's kind before its message; the stream operator reuses that text, so
 * both always read the same.
 */
#include "dorsk/library/error.h"

#include <ostream>

namespace dorsk::library {

std::string library_error_message(const LibraryError& error) {
  const bool database = error.kind == LibraryError::Kind::Database;
  return (database ? "library database error: " : "embedding error: ") + error.message;
}

std::ostream& operator<<(std::ostream& out, const LibraryError& error) {
  return out << library_error_message(error);
}

}  // namespace dorsk::library
