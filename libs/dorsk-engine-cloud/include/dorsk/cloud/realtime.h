#pragma once

#include "dorsk/cloud/network.h"
#include "dorsk/cloud/params.h"
#include "dorsk/core/engine.h"
#include "dorsk/models/cloud_catalog.h"

namespace dorsk::cloud {

/// What a session of the OpenAI protocol is for.
enum class RealtimeMode { Transcription, Model, Assist, Translation };

/// The mode in which a model transcribes; never `Assist`.
RealtimeMode realtime_mode_of(std::string_view model);

struct RealtimeConfig {
  models::RealtimeProtocol protocol;
  std::string model;
  std::string api_key;
  OptionMap options;

  // For the OpenAI protocol only:
  RealtimeMode mode = RealtimeMode::Transcription;
  std::optional<std::string> url;  ///< Replaces the usual address.
};

/// Told what the provider or the connection reports, on the thread that feeds the session.
using ErrorCallback = std::function<void(const std::string&)>;

/// Connects within 15 seconds, or until `stop`, and leaves the socket to a thread of the session's
/// own, so feeding never waits for the network. Only a session in the mode `Assist` reconnects;
/// any other reports the loss of its connection once and discards further audio.
/// Its `finish` waits up to three seconds for the provider's last words.
CoreResult<std::unique_ptr<StreamingSession>> spawn_realtime_session(const Network& network,
                                                                     RealtimeConfig config,
                                                                     ErrorCallback on_error,
                                                                     const std::stop_token& stop);

}  // namespace dorsk::cloud
