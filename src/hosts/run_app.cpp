#include "hosts/run_app.h"

#include <CLI/CLI.hpp>
#include <csignal>

#include "dorsk/base/log.h"
#include "dorsk/base/panic.h"
#include "hosts/headless.h"
#include "hosts/terminal.h"

namespace dorsk::hosts {
namespace {

const CLI::App* add_transcribe_command(CLI::App& cli, TranscribeArguments& arguments) {
  CLI::App* command = cli.add_subcommand("transcribe", "Turn an audio or video file into text");
  command->add_option("FILE", arguments.file, "The recording")->required();
  command->add_option("--model", arguments.model,
                      "The speech model, downloaded if need be (default: the selected one if it is "
                      "installed, else whisper-small)");
  command->add_option("--language", arguments.language, "A code such as en (default: detect it)");
  command->add_option("--format", arguments.format, "txt (default), srt, vtt, md, json or csv");
  command->add_option("--output", arguments.output, "The file to write (default: standard output)");
  return command;
}

/// A closed pipe or a file over its size limit must be a failed write, not the end of the process.
void ignore_write_signals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace

int run_app(const Deployment& deployment, int argc, char** argv) {
  install_panic_hook();
  ignore_write_signals();

  CLI::App cli("Tallowick transcribes meetings on your own machine.", "tallowick");
  TranscribeArguments arguments;
  const CLI::App* transcribe = add_transcribe_command(cli, arguments);
  bool headless = false;
  cli.add_flag("--headless", headless, "Take commands as lines of JSON on standard input");
  CLI11_PARSE(cli, argc, argv);

  const Result<> outcome = *transcribe ? run_terminal(deployment, arguments)
                           : headless  ? run_headless(deployment)
                                       : fail(cli.help());
  if (!outcome) print_diagnostic("tallowick: {}", outcome.error());
  return outcome ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace dorsk::hosts
