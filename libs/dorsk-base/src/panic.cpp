/*
 * Throws panics as exceptions that carry their source location, and logs a caught or fatal
 * exception through one routine. The terminate hook logs, then runs the handler it replaced.
 */
#include "dorsk/base/panic.h"

#include <cstdlib>

#include "dorsk/base/log.h"

namespace dorsk {
namespace {

constexpr Log kLog{"app_lib::logging"};

struct Panic : std::logic_error {
  Panic(const std::string& message, SourceLocation where) : logic_error(message), where(where) {}
  SourceLocation where;
};

std::terminate_handler previous_hook = nullptr;

[[noreturn]] void on_terminate() {
  if (std::current_exception()) log_panic(SourceLocation::current());
  if (previous_hook) previous_hook();
  std::abort();
}

}  // namespace

void panic(const std::string& message, SourceLocation where) { throw Panic(message, where); }

// Must run while an exception is being handled, since the bare throw below would otherwise
// terminate the process.
std::string log_panic(SourceLocation caught_at) {
  SourceLocation where = caught_at;
  std::string message;
  try {
    throw;
  } catch (const Panic& thrown) {
    where = thrown.where;
    message = thrown.what();
  } catch (const std::exception& thrown) {
    message = thrown.what();
  } catch (...) {
    message = "<panic payload was not text>";
  }
  kLog.error("panic at {}:{}:{}: {}", where.file, where.line, where.column, message);
  return message;
}

void install_panic_hook() {
  // A second install must not record on_terminate as its own predecessor, which would recurse
  // without end.
  if (std::get_terminate() != on_terminate) previous_hook = std::set_terminate(on_terminate);
}

}  // namespace dorsk
