/*
 * Builds command errors and turns them into JSON, which is also the form that the stream operator
 * prints.
 */
#include "frontend/command_error.h"

#include <ostream>

namespace dorsk {

Json to_json(const CommandError& error) {
  return Json::object({{"code", error.code}, {"message", error.message}, {"status", error.status}});
}

std::ostream& operator<<(std::ostream& out, const CommandError& error) {
  return out << to_json(error).dump();
}

CommandError bad_request_error(std::string message) {
  return {"bad_request", std::move(message), 400};
}

// Gives no status, so it stays at 0.
CommandError internal_error() { return {"internal_error", "Фоновая задача завершилась с ошибкой"}; }

}  // namespace dorsk
