#include "hosts/run_app.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "dorsk/base/log.h"
#include "dorsk/base/panic.h"
#include "dorsk/base/thread.h"
#include "dorsk/platform/directories.h"
#include "hosts/command_line.h"
#include "hosts/exit_signals.h"
#include "hosts/headless.h"
#include "hosts/window/window_host.h"

namespace dorsk::hosts {
namespace {

/// A closed pipe or a file over its size limit must be a failed write, not the end of the process.
void ignore_write_signals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

Result<> run_host(const Deployment& deployment, const CommandLine& chosen,
                  shell::ExitRequest& exit) {
  const ExitSignals signals([&] { exit.request_exit(); });
  if (chosen.transcribe) return run_terminal(deployment, exit, *chosen.transcribe);
  if (chosen.headless) return run_headless(deployment, exit);
  return run_window(deployment, exit, chosen.links);
}

/// Becomes the program that is at `executable` now, with the same host. Returns only on failure.
Result<> restart(const IoResult<Path>& executable, bool headless) {
  if (!executable) return fail("cannot restart: {}", executable.error().message());
  ::execl(executable->c_str(), executable->c_str(), headless ? "--headless" : nullptr, nullptr);
  return fail("cannot restart: {}", last_os_error().message());
}

}  // namespace

int run_app(const Deployment& deployment, int argc, char** argv) {
  install_panic_hook();
  ignore_write_signals();
  const Result<CommandLine, int> chosen = parse_command_line(argc, argv);
  if (!chosen) return chosen.error();

  const IoResult<Path> executable = platform::executable_path();  // An update replaces the file.
  shell::ExitRequest exit;
  Result<> outcome = run_host(deployment, *chosen, exit);
  if (outcome && exit.wants_restart()) outcome = restart(executable, chosen->headless);
  if (!outcome) print_diagnostic("tallowick: {}", outcome.error());
  const int status = outcome ? EXIT_SUCCESS : EXIT_FAILURE;
  if (Thread::any_detached()) std::_Exit(status);
  return status;
}

}  // namespace dorsk::hosts
