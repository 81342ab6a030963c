#pragma once

#include <exception>
#include <source_location>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "dorsk/base/result.h"

namespace dorsk {

/// A place in the source; as a default argument, `SourceLocation::current()` is the caller's.
struct SourceLocation {
  const char* file;
  unsigned line;
  unsigned column;

  static SourceLocation current(std::source_location where = std::source_location::current()) {
    return {where.file_name(), where.line(), where.column()};
  }
};

/// Thrown by `Guarded::lock` after an earlier holder panicked. Its text is meant for the user.
class PoisonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Reports a broken invariant by throwing. Expected failures are `Result` values instead.
[[noreturn]] void panic(const std::string& message,
                        SourceLocation where = SourceLocation::current());

/// Logs the exception being handled and returns its message. An exception that does not know
/// where it was thrown is logged with the place that caught it.
std::string log_panic(SourceLocation caught_at);

/// Makes an exception that nothing catches reach the log before the process ends.
void install_panic_hook();

/// Runs `body` as a panic boundary: an exception is logged and becomes the error text.
template <class Body>
auto catch_panic(Body&& body, SourceLocation where = SourceLocation::current())
    -> Result<std::invoke_result_t<Body>> {
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<Body>>) {
      body();
      return {};
    } else {
      return Result<std::invoke_result_t<Body>>(tl::in_place, body());
    }
  } catch (const PoisonError& poison) {
    return fail(poison.what());  // The panic behind it has been logged already.
  } catch (...) {
    return fail("task panicked: {}", log_panic(where));
  }
}

/// The same for a body that gives a `Result` and words its panics itself, as in "stop task failed:
/// task panicked: …". A poisoned lock keeps its own text.
template <class Body>
auto catch_task_panic(std::string_view failure, Body&& body,
                      SourceLocation where = SourceLocation::current())
    -> std::invoke_result_t<Body> {
  try {
    return body();
  } catch (const PoisonError& poison) {
    return fail(poison.what());
  } catch (...) {
    return fail("{}: task panicked: {}", failure, log_panic(where));
  }
}

}  // namespace dorsk
