/*
 * Starts, stops and prompts the assistant of a live session through the session's assist port.
 * Without a port, starting and hinting fail, while stopping does nothing. The port supplies the
 * audio; this code supplies the function that connects the model and wraps both in a
 * `RealtimeAssistant`.
 */
#include "assist/realtime_assist.h"

#include "assist/events.h"
#include "assist/realtime_assistant.h"
#include "dorsk/cloud/param_lists.h"

namespace dorsk::assist {
namespace {

cloud::RealtimeConfig assist_config(const RealtimeAssistRequest& request, std::string api_key) {
  cloud::OptionMap options = coerce_param_values(cloud::noise_reduction_param(), request.params);
  // Set after the parameters are converted, so the request's instructions replace any entry of
  // that name.
  options["instructions"] = request.instructions;
  return {.protocol = models::RealtimeProtocol::OpenAiRealtime,
          .model = request.model,
          .api_key = std::move(api_key),
          .options = std::move(options),
          .mode = cloud::RealtimeMode::Assist};
}

}  // namespace

Result<> start_assist_realtime(const session::LiveSessions& sessions,
                               const providers::CloudProviders& providers, const EventBus& events,
                               const RealtimeAssistRequest& request, const std::stop_token& stop) {
  const auto port = sessions.assist_port();
  if (port && port->has_assistant()) return fail("the realtime assist is already running");
  if (request.provider != "openai") {
    return fail("realtime assist currently supports OpenAI realtime models");
  }
  const auto config =
      assist_config(request, TRY(providers.cloud_key_for_provider(request.provider)));
  // Checked after the provider and its key, so that those errors are reported first even when
  // there is no audio.
  if (!port) return fail(session::AssistPort::kNoAudio);

  const cloud::Network& network = providers.network();
  // Captures by reference what lives only as long as this call, so the port has to run it before
  // `start_assistant` returns. `on_error` holds its own copy of `events` and can outlast the call.
  return port->start_assistant(
      [&](std::shared_ptr<AudioSource> audio) -> Result<std::unique_ptr<session::Assistant>> {
        const auto on_error = std::bind_front(emit_assist_error, events);
        auto model = TRY(
            spawn_realtime_session(network, config, on_error, stop).map_error(format_core_error));
        return std::make_unique<RealtimeAssistant>(std::move(model), std::move(audio),
                                                   network.clock, events);
      });
}

void stop_assist_realtime(const session::LiveSessions& sessions) {
  if (const auto port = sessions.assist_port()) port->stop_assistant();
}

Result<> assist_hint_now(const session::LiveSessions& sessions) {
  const auto port = sessions.assist_port();
  if (!port || !port->hint_now()) return fail("the realtime assist isn't running");
  return {};
}

}  // namespace dorsk::assist
