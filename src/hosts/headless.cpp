/*
 * Runs the application for a caller on standard input and output. Each line becomes a request for
 * the dispatcher, while answers and events leave through one shared `send`.
 */
#include "hosts/headless.h"

#include "app/application.h"
#include "dorsk/base/text.h"
#include "hosts/request_line.h"
#include "hosts/standard_streams.h"

namespace dorsk::hosts {

Result<> run_headless(const Deployment& deployment, shell::ExitRequest& exit) {
  // Declared before the application, so it is destroyed after it and events sent during start and
  // shutdown still have their output.
  const ReservedOutput output;
  // When nobody reads any more, the work is still finished and saved.
  const auto send = [&](const Json& message) { (void)output.write(message.dump() + '\n'); };

  const auto application = TRY(app::Application::start(
      deployment, {exit},
      [&](std::string_view name, const Json& payload) { send(event_message(name, payload)); }));
  commands::Dispatcher& dispatcher = application->dispatcher();

  InputLines input;
  while (auto line = input.next(exit.token())) {
    if (is_blank(*line)) continue;
    RequestLine parsed = parse_request_line(std::move(*line));
    // Copies the id, because an answer may come after `parsed` is gone.
    const auto resolver = [&send, id = parsed.id](commands::Answer answer) {
      send(answer_message(id, std::move(answer)));
    };
    if (parsed.request) {
      dispatcher.invoke_handler(std::move(*parsed.request), resolver);
    } else {
      resolver(fail(parsed.request.error()));
    }
  }
  if (!exit.token().stop_requested()) dispatcher.drain();
  return {};
}

}  // namespace dorsk::hosts
