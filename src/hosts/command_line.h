#pragma once

#include "hosts/terminal.h"

namespace dorsk::hosts {

struct CommandLine {
  std::optional<TranscribeArguments> transcribe;
  bool headless = false;
  std::vector<std::string> links;
};

/// When it has printed the help or a complaint instead, the error is the exit status.
Result<CommandLine, int> parse_command_line(int argc, char** argv);

}  // namespace dorsk::hosts
