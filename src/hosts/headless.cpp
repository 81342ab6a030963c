#include "hosts/headless.h"

#include "app/application.h"
#include "dorsk/base/text.h"
#include "hosts/exit_signals.h"
#include "hosts/request_line.h"
#include "hosts/standard_streams.h"

namespace dorsk::hosts {

Result<> run_headless(const Deployment& deployment) {
  std::stop_source exit;
  const ExitSignals signals([&] { exit.request_stop(); });
  const ReservedOutput output;
  // When nobody reads any more, the work is still finished and saved.
  const auto send = [&](const Json& message) { (void)output.write(message.dump() + '\n'); };

  const auto application =
      TRY(app::Application::start(deployment, [&](std::string_view name, const Json& payload) {
        send(Json::object({{"event", name}, {"payload", payload}}));
      }));
  commands::Dispatcher& dispatcher = application->dispatcher();
  const std::stop_callback stop_commands(exit.get_token(), [&] { dispatcher.request_stop(); });

  InputLines input;
  while (auto line = input.next(exit.get_token())) {
    if (is_blank(*line)) continue;
    RequestLine parsed = parse_request_line(std::move(*line));
    const auto resolver = [&send, id = parsed.id](commands::Answer answer) {
      send(answer_message(id, std::move(answer)));
    };
    if (parsed.request) {
      dispatcher.invoke_handler(std::move(*parsed.request), resolver);
    } else {
      resolver(fail(parsed.request.error()));
    }
  }
  if (!exit.stop_requested()) dispatcher.drain();
  return {};
}

}  // namespace dorsk::hosts
