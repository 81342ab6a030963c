#pragma once

#include <spdlog/formatter.h>
#include <spdlog/sinks/base_sink.h>

#include <memory>
#include <mutex>
#include <optional>

#include "dorsk/base/file.h"
#include "dorsk/base/file_logger.h"

namespace dorsk {

/// Formats a record as `[local time][LEVEL][target] message` and its line end, the target being
/// the name that the record carries.
std::unique_ptr<spdlog::formatter> make_record_formatter();

class FileLogger::Sink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit Sink(Config config);

  /// Appends a line that is formatted already.
  void write_line(std::string_view line);

 private:
  void sink_it_(const spdlog::details::log_msg& record) override;
  void flush_() override {}

  Path live_path() const;
  void append(std::string_view line);
  void open();
  void rotate_log();

  const Config config_;
  std::optional<File> file_;
  std::uint64_t written_ = 0;
};

}  // namespace dorsk
