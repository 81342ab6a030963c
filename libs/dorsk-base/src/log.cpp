#include "dorsk/base/log.h"

#include <cstdio>

#include "dorsk/base/clock.h"
#include "dorsk/base/file_logger.h"
#include "dorsk/base/guarded.h"
#include "dorsk/base/scope.h"

namespace dorsk {
namespace {

Guarded<std::shared_ptr<FileLogger>>& installed_logger() {
  // Never destroyed: a thread that was given up on may still log while the process exits.
  static auto& logger = *new Guarded<std::shared_ptr<FileLogger>>();
  return logger;
}

std::string_view level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Error: return "ERROR";
    case LogLevel::Warn: return "WARN";
    case LogLevel::Info: break;
  }
  return "INFO";
}

}  // namespace

void install_logger(std::shared_ptr<FileLogger> logger) {
  installed_logger().set(std::move(logger));
}

bool log_target_accepted(std::string_view target) {
  const std::string_view root = target.substr(0, target.find("::"));
  return root == "app" || root == "app_lib";
}

void Log::write(LogLevel level, std::string_view message) const {
  if (!log_target_accepted(target_)) return;
  const std::string line = fmt::format(
      "[{}][{}][{}] {}\n", format_local_time(std::chrono::system_clock::now(), "%Y-%m-%d %H:%M:%S"),
      level_name(level), target_, message);
  write_to_standard_error(line);

  // The panic hook can run on a thread that is inside the logger and so holds its lock.
  thread_local bool inside_logger = false;
  if (std::exchange(inside_logger, true)) return;
  const ScopeExit leave([] { inside_logger = false; });
  if (const auto logger = installed_logger().get()) logger->write_log_record(line);
}

void write_to_standard_error(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace dorsk
