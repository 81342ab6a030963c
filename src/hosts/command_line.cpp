/*
 * Parses the program's arguments with CLI11 into a `CommandLine`. The options are bound to local
 * variables that the parse fills in, and the arguments of `transcribe` are collected apart from
 * the rest.
 */
#include "hosts/command_line.h"

#include <CLI/CLI.hpp>

namespace dorsk::hosts {
namespace {

// The options keep references to the fields of `arguments`, so it must outlive the parse.
CLI::App* add_transcribe_command(CLI::App& cli, TranscribeArguments& arguments) {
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

// CLI11 shows the returned text as the complaint. A mistyped subcommand also lands here, as a
// supposed link, hence the wording.
std::string complaint_about_link(const std::string& text) {
  return text.starts_with("tallowick:")
             ? ""
             : "'" + text + "' is neither a subcommand nor a tallowick: link";
}

}  // namespace

Result<CommandLine, int> parse_command_line(int argc, char** argv) {
  CommandLine chosen;
  TranscribeArguments arguments;
  CLI::App cli(
      "Tallowick transcribes meetings on your own machine. Without arguments it opens its window.",
      "tallowick");
  cli.add_option("LINK", chosen.links, "A tallowick: link, for the window")
      ->check(complaint_about_link);
  cli.add_flag("--headless", chosen.headless, "Take commands as lines of JSON on standard input");
  const CLI::App* transcribe = add_transcribe_command(cli, arguments);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Asking for help ends here too: `exit` prints the help with status 0, or the complaint with
    // another status.
    return fail(cli.exit(error));
  }
  // True only if the subcommand was given. Otherwise `transcribe` stays empty, which lets
  // `run_host` choose another host.
  if (*transcribe) chosen.transcribe = std::move(arguments);
  return chosen;
}

}  // namespace dorsk::hosts
