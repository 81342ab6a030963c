/*
 * Pairs the kind of a failure with its message, and makes that pair the error side of the
 * library's results. The two variadic helpers format a message and return a failure that a
 * function can hand back directly, whatever value its `LibraryResult` carries on success.
 */
#pragma once

#include <iosfwd>
#include <string>

#include "dorsk/base/result.h"

namespace dorsk::library {

struct LibraryError {
  enum class Kind { Database, Embedding };

  Kind kind;
  std::string message;

  bool operator==(const LibraryError&) const = default;
};

template <class T = void>
using LibraryResult = Result<T, LibraryError>;

/// The text for the user: "library database error: …" or "embedding error: …". Fits `map_error`.
std::string library_error_message(const LibraryError& error);
std::ostream& operator<<(std::ostream& out, const LibraryError& error);

template <class... Args>
Failure<LibraryError> database_failure(fmt::format_string<Args...> format, Args&&... args) {
  // The inner braces build the error, the outer ones the failure around it.
  return {{LibraryError::Kind::Database, fmt::format(format, std::forward<Args>(args)...)}};
}

template <class... Args>
Failure<LibraryError> embedding_failure(fmt::format_string<Args...> format, Args&&... args) {
  return {{LibraryError::Kind::Embedding, fmt::format(format, std::forward<Args>(args)...)}};
}

}  // namespace dorsk::library
