/*
 * Turns progress events into text on standard error, remembering the last line to avoid writing it
 * twice.
 */
#include "hosts/progress_display.h"

#include <unistd.h>

#include "dorsk/base/log.h"

namespace dorsk::hosts {

ProgressDisplay::ProgressDisplay() : on_terminal_(::isatty(STDERR_FILENO) == 1) {}

void ProgressDisplay::show(std::string_view event, const Json& payload) {
  if (event == "download://progress") {
    const std::uint64_t done = payload["downloaded"].as_u64().value_or(0);
    const std::uint64_t total = payload["total"].as_u64().value_or(0);
    if (done >= total && shown_.empty()) return;  // It was there already.
    // 30 of 120 bytes give 25. The comparison also prevents a division by a total of 0.
    show_percent(fmt::format("Downloading {}", payload["id"].as_string().value_or("")),
                 done < total ? done * 100 / total : 100);
  } else if (event == "file://progress") {
    show_percent("Transcribing", payload.as_u64().value_or(0));
  } else if (event == "file://meta" || event == "file://done") {
    end_line();
  }
}

void ProgressDisplay::show_percent(const std::string& activity, std::uint64_t percent) {
  // Off a terminal, 40 to 49 all become 40, so the comparison below lets through one line for
  // them.
  std::string line = fmt::format("{}: {}%", activity, on_terminal_ ? percent : percent / 10 * 10);
  if (line == shown_) return;
  // Returns to the start and erases the old line, which may be longer.
  write_to_standard_error(on_terminal_ ? "\r\x1b[K" + line : line + '\n');
  shown_ = std::move(line);
}

void ProgressDisplay::end_line() {
  if (on_terminal_ && !shown_.empty()) write_to_standard_error("\n");
  // Lets the next activity start afresh, even with the same text.
  shown_.clear();
}

}  // namespace dorsk::hosts
