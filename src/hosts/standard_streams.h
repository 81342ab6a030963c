#pragma once

#include <optional>

#include "dorsk/base/file.h"
#include "dorsk/base/guarded.h"

namespace dorsk::hosts {

/// Keeps standard output for the host alone: while this lives, whatever a library prints there
/// goes to standard error.
class ReservedOutput {
 public:
  ReservedOutput();
  ~ReservedOutput();

  /// Writes in one piece. Safe to call from any thread.
  IoResult<> write(std::string_view bytes) const { return output_.lock()->write_all(bytes); }

 private:
  Guarded<File> output_;
};

/// Reads standard input line by line.
class InputLines {
 public:
  InputLines();

  /// Without its line end. None at the end of the input, and as soon as a stop is requested.
  std::optional<std::string> next(const std::stop_token& stop);

 private:
  bool read_more(const std::stop_token& stop);

  File input_;
  File wake_up_;
  std::string pending_;
};

}  // namespace dorsk::hosts
