#pragma once

#include "dorsk/base/json.h"

namespace dorsk::hosts {

/// Shows download and transcription events on standard error: on a terminal as one line that
/// changes, elsewhere as a line for every ten percent.
class ProgressDisplay {
 public:
  ProgressDisplay();
  ~ProgressDisplay() { end_line(); }

  void show(std::string_view event, const Json& payload);

 private:
  void show_percent(const std::string& activity, std::uint64_t percent);
  void end_line();

  bool on_terminal_;
  std::string shown_;
};

}  // namespace dorsk::hosts
