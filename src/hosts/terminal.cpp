/*
 * Runs one transcription on the calling thread by sending named commands to the application's
 * dispatcher and waiting for the answer to each. The arguments are checked first, then a model is
 * made active, the file is transcribed, and the transcript goes to a file or to standard output.
 * No transcript is passed between these steps: the export is given just a format and a
 * destination, so it has to follow the transcription on the same dispatcher. A step that fails
 * ends the run with its error.
 */
#include "hosts/terminal.h"

#include <sys/mman.h>

#include <algorithm>
#include <future>

#include "app/application.h"
#include "dorsk/library/export.h"
#include "hosts/progress_display.h"
#include "hosts/standard_streams.h"

namespace dorsk::hosts {
namespace {

constexpr const char* kDefaultModel = "whisper-small";

// Turns the dispatcher's callback into a blocking call. The promise is shared with the callback
// because get() may return while set_value is still finishing, and the callback's copy keeps it
// alive until then. The handler has to answer exactly once: without an answer this waits forever,
// and a second one would make set_value throw. An error that is a JSON text is passed on as it is,
// any other as its JSON dump.
Result<Json> call(commands::Dispatcher& dispatcher, std::string name, Json args) {
  const auto promise = std::make_shared<std::promise<commands::Answer>>();
  dispatcher.invoke_handler({std::move(name), std::move(args)}, [promise](commands::Answer answer) {
    promise->set_value(std::move(answer));
  });
  return promise->get_future().get().map_error(
      [](const Json& error) { return std::string(error.as_string().value_or(error.dump())); });
}

// With an empty `wanted`, only an installed model that is already active counts as found;
// otherwise kDefaultModel is downloaded and selected. A named model that is installed but inactive
// skips the download and is just selected.
Result<> prepare_model(commands::Dispatcher& dispatcher, const std::string& wanted) {
  const Json rows = TRY(call(dispatcher, "list_models", Json::object()));
  const auto row = std::ranges::find_if(rows.items(), [&](const Json& each) {
    return each["installed"] == true &&
           (wanted.empty() ? each["active"] == true : each["id"] == wanted);
  });
  const bool installed = row != rows.items().end();
  if (installed && (*row)["active"] == true) return {};
  const Json model = Json::object({{"id", wanted.empty() ? kDefaultModel : wanted}});
  if (!installed) TRY(call(dispatcher, "download_model", model));
  TRY(call(dispatcher, "select_model", model));
  return {};
}

// The language is set by a command of its own, as the options of transcribe_file do not carry it.
Result<> transcribe(commands::Dispatcher& dispatcher, const TranscribeArguments& arguments) {
  TRY(call(dispatcher, "set_language", Json::object({{"language", arguments.language}})));
  // Even plain text needs the times: they say where its paragraphs end.
  const Json options = Json::object(
      {{"timestamps", true}, {"accurate", false}, {"prompt", ""}, {"gateSpeech", false}});
  TRY(call(dispatcher, "transcribe_file",
           Json::object({{"path", arguments.file}, {"options", options}})));
  return {};
}

Result<> export_to(commands::Dispatcher& dispatcher, const std::string& format,
                   const std::string& dest) {
  TRY(call(dispatcher, "export_transcript", Json::object({{"format", format}, {"dest", dest}})));
  return {};
}

/// Goes through a file in memory: reopening standard output by name would empty a file that the
/// shell is appending to.
Result<> print_transcript(commands::Dispatcher& dispatcher, const std::string& format,
                          const ReservedOutput& output) {
  // Opening the /proc path gives a file offset of its own, so what is written through it leaves
  // this descriptor at the start. The descriptor has to stay open until the text is read back,
  // since the memory goes with its last user.
  const File memory(::memfd_create("transcript", MFD_CLOEXEC));
  TRY(export_to(dispatcher, format, fmt::format("/proc/self/fd/{}", memory.descriptor())));
  const std::string transcript = TRY(memory.read_to_end().map_error(io_error_text));
  return output.write(transcript).map_error(io_error_text);
}

Result<> deliver(commands::Dispatcher& dispatcher, const TranscribeArguments& arguments,
                 const ReservedOutput& output) {
  if (arguments.output.empty()) return print_transcript(dispatcher, arguments.format, output);
  Result<> written = export_to(dispatcher, arguments.format, arguments.output);
  // An hour's work is not thrown away over a mistyped path.
  if (!written) (void)print_transcript(dispatcher, arguments.format, output);
  // The error of the export is returned even when the transcript was printed instead, so the run
  // still counts as failed.
  return written;
}

/// What can be seen to be wrong before a model is downloaded and a recording recognised.
Result<> check_arguments(const TranscribeArguments& arguments) {
  if (!library::parse_export_format(arguments.format)) {
    return fail("unknown format: {}", arguments.format);
  }
  if (const auto size = size_of_file(arguments.file); !size) {
    return fail("open {}: {}", arguments.file, size.error().message());
  }
  // Compares the files, not their names, so "a.wav" and "./a.wav" are found to be the same. With
  // an output that is empty or does not exist yet, the call sets `absent` and gives false, which
  // lets the run go on.
  if (std::error_code absent;
      std::filesystem::equivalent(arguments.file, arguments.output, absent)) {
    return fail("the output would overwrite the recording");
  }
  return {};
}

}  // namespace

Result<> run_terminal(const Deployment& deployment, shell::ExitRequest& exit,
                      const TranscribeArguments& arguments) {
  TRY(check_arguments(arguments));
  // Declared before the application, so it covers the whole start and is destroyed after it. The
  // same order keeps `progress` and `heard_speech` alive for the event callback, which refers to
  // both.
  const ReservedOutput output;
  ProgressDisplay progress;
  bool heard_speech = false;

  const auto application =
      TRY(app::Application::start(deployment, {.exit = exit, .background_work = false},
                                  [&](std::string_view event, const Json& payload) {
                                    progress.show(event, payload);
                                    if (event == "file://segment") heard_speech = true;
                                  }));
  commands::Dispatcher& dispatcher = application->dispatcher();

  TRY(prepare_model(dispatcher, arguments.model));
  TRY(transcribe(dispatcher, arguments));
  // Comes before the check for speech, so a run stopped before its first segment is reported as
  // cancelled and not as a silent recording.
  if (exit.token().stop_requested()) return fail("cancelled");
  if (!heard_speech) return fail("no speech was recognised in {}", arguments.file);
  return deliver(dispatcher, arguments, output);
}

}  // namespace dorsk::hosts
