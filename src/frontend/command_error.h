#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "dorsk/base/json.h"
#include "dorsk/base/panic.h"

namespace dorsk {

/// The failure of a command whose caller tells causes apart.
struct CommandError {
  std::string code;          ///< In snake case; for a server's error, its own type.
  std::string message;       ///< For the user; may be empty.
  std::uint16_t status = 0;  ///< The HTTP status it stands for, if any.

  bool operator==(const CommandError&) const = default;
};

template <class T = Json>
using CommandResult = Result<T, CommandError>;

Json to_json(const CommandError& error);
std::ostream& operator<<(std::ostream& out, const CommandError& error);

CommandError bad_request_error(std::string message);
CommandError internal_error();

/// Runs `body`, which returns a `Result`, as a panic boundary whose failure is `error`.
template <class Body, class Error>
std::invoke_result_t<Body> fail_on_panic(Error error, Body&& body) {
  auto outcome = catch_panic(std::forward<Body>(body));
  if (!outcome) return fail(std::move(error));
  return std::move(*outcome);
}

}  // namespace dorsk
