#include "dorsk/base/log.h"

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <cstdio>

#include "dorsk/base/file_logger.h"
#include "dorsk/base/scope.h"
#include "log_sinks.h"

namespace dorsk {
namespace {

spdlog::level::level_enum level_of(LogLevel level) {
  switch (level) {
    case LogLevel::Error: return spdlog::level::err;
    case LogLevel::Warn: return spdlog::level::warn;
    case LogLevel::Info: break;
  }
  return spdlog::level::info;
}

spdlog::details::log_msg make_record(std::string_view target, LogLevel level,
                                     std::string_view message) {
  return {spdlog::string_view_t(target.data(), target.size()), level_of(level),
          spdlog::string_view_t(message.data(), message.size())};
}

/// The level as the log has always spelled it, which no flag of the pattern does.
class LevelName final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& record, const std::tm&,
              spdlog::memory_buf_t& dest) override {
    std::string_view name = "INFO";
    if (record.level == spdlog::level::err) name = "ERROR";
    if (record.level == spdlog::level::warn) name = "WARN";
    dest.append(name.data(), name.data() + name.size());
  }

  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<LevelName>();
  }
};

/// Writes each record under its own target, which takes the place of the logger's name.
class RecordLogger final : public spdlog::logger {
 public:
  using spdlog::logger::logger;

  void write(std::string_view target, LogLevel level, std::string_view message) {
    log_it_(make_record(target, level, message), true, false);
  }
};

struct Destinations {
  /// Holds the installed file's sink, if any; installing swaps it under this sink's lock.
  std::shared_ptr<spdlog::sinks::dist_sink_mt> files;
  std::shared_ptr<RecordLogger> logger;
};

Destinations& destinations() {
  // Never destroyed: a thread that was given up on may still log while the process exits.
  static auto& destinations = *new Destinations([] {
    auto standard_error = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    standard_error->set_formatter(make_record_formatter());
    auto files = std::make_shared<spdlog::sinks::dist_sink_mt>();
    auto logger = std::make_shared<RecordLogger>(
        "app", spdlog::sinks_init_list{std::move(standard_error), files});
    // A record that cannot be written is dropped: the log has nowhere to report it.
    logger->set_error_handler([](const std::string&) {});
    return Destinations{std::move(files), std::move(logger)};
  }());
  return destinations;
}

}  // namespace

std::unique_ptr<spdlog::formatter> make_record_formatter() {
  auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::local,
                                                               std::string("\n"));
  formatter->add_flag<LevelName>('*').set_pattern("[%Y-%m-%d %H:%M:%S][%*][%n] %v");
  return formatter;
}

void install_logger(std::shared_ptr<FileLogger> logger) {
  std::vector<std::shared_ptr<spdlog::sinks::sink>> files;
  if (logger) {
    // The sink keeps the whole `FileLogger` alive, as an installed logger always has been.
    FileLogger::Sink* const sink = logger->sink_.get();
    files.push_back(std::shared_ptr<FileLogger::Sink>(std::move(logger), sink));
  }
  destinations().files->set_sinks(std::move(files));
}

bool log_target_accepted(std::string_view target) {
  const std::string_view root = target.substr(0, target.find("::"));
  return root == "app" || root == "app_lib";
}

void Log::write(LogLevel level, std::string_view message) const {
  if (!log_target_accepted(target_)) return;

  // The panic hook can run on a thread that is inside the logger and so holds its sinks' locks:
  // that record goes to standard error alone, formatted here and written without a lock.
  thread_local bool inside_logger = false;
  if (inside_logger) {
    spdlog::memory_buf_t line;
    make_record_formatter()->format(make_record(target_, level, message), line);
    write_to_standard_error(std::string_view(line.data(), line.size()));
    return;
  }
  inside_logger = true;
  const ScopeExit leave([] { inside_logger = false; });
  destinations().logger->write(target_, level, message);
}

void write_to_standard_error(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace dorsk
