#pragma once

#include <memory>

#include "dorsk/base/clock.h"
#include "dorsk/base/file.h"

namespace dorsk {

/// Appends to `tallowick.log` in a folder, archives the file before it outgrows its limit and
/// keeps the newest archives. No failure reaches the caller. Safe to call from any thread.
class FileLogger {
 public:
  struct Config {
    Path dir;
    std::uint64_t max_bytes = std::uint64_t{5} * 1024 * 1024;
    std::size_t keep = 3;
    std::shared_ptr<const Clock> clock = system_clock();
  };

  /// Archives a log that is already full.
  explicit FileLogger(Config config);

  /// `line` includes its line end.
  void write_log_record(std::string_view line);

 private:
  friend void install_logger(std::shared_ptr<FileLogger> logger);

  /// Where the records go; the installed logger keeps it for as long as the process runs.
  class Sink;
  std::shared_ptr<Sink> sink_;
};

}  // namespace dorsk
