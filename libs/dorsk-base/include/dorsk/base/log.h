#pragma once

#include <fmt/core.h>

#include <memory>
#include <string_view>

namespace dorsk {

enum class LogLevel { Error, Warn, Info };

class FileLogger;

/// Makes `logger` the destination of every record; with none, records go to standard error only.
/// This is the one process-wide object: a panic can happen anywhere.
void install_logger(std::shared_ptr<FileLogger> logger);

/// Whether records of this target are written: "app", "app_lib" and what lies below them.
bool log_target_accepted(std::string_view target);

/// Writes records under one target. Never log a secret or transcript text.
///   constexpr Log kLog{"app_lib::sync"};
///   kLog.warn("dorsk: push failed: {}", error);
class Log {
 public:
  constexpr explicit Log(std::string_view target) : target_(target) {}

  template <class... Args>
  void error(fmt::format_string<Args...> format, Args&&... args) const {
    write(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
  }
  template <class... Args>
  void warn(fmt::format_string<Args...> format, Args&&... args) const {
    write(LogLevel::Warn, fmt::format(format, std::forward<Args>(args)...));
  }
  template <class... Args>
  void info(fmt::format_string<Args...> format, Args&&... args) const {
    write(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
  }

 private:
  void write(LogLevel level, std::string_view message) const;

  std::string_view target_;
};

/// The target of application code that has none of its own.
inline constexpr Log kAppLog{"app_lib"};

/// Writes to standard error in one piece; a failure is ignored.
void write_to_standard_error(std::string_view text);

/// A line on standard error only: how the libraries, which have no place in the log file, speak.
template <class... Args>
void print_diagnostic(fmt::format_string<Args...> format, Args&&... args) {
  write_to_standard_error(fmt::format(format, std::forward<Args>(args)...) + '\n');
}

}  // namespace dorsk
