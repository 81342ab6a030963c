#pragma once

#include <variant>

#include "auth/identity.h"
#include "dorsk/pipeline/window_transcriber.h"
#include "models/local_models.h"
#include "providers/cloud_choice.h"
#include "session/live_options.h"
#include "session/live_settings.h"

namespace dorsk::session {

/// Where a windowed engine tells its failures: to the user while its session runs.
using EngineErrors = std::function<void(const std::string&)>;

/// An engine that transcribes the stretches of speech that a voice-activity stage cuts out.
struct WindowedEngine {
  std::function<CoreResult<pipeline::WindowTranscriber>(const LiveSettingsSnapshot&, EngineErrors)>
      build;
  bool shared = false;  ///< One serves both sources, as a local model is too large to load twice.
  bool partials = true;
};

/// An engine that is fed continuously; each source gets its own.
struct StreamingEngine {
  std::function<CoreResult<std::unique_ptr<StreamingSession>>(const LiveSettingsSnapshot&)> build;
  bool takes_denoiser = true;
};

/// The recogniser of one session: chosen and checked, but not loaded or connected yet.
struct LiveEngineChoice {
  std::variant<WindowedEngine, StreamingEngine> engine;
  /// Whose session it is, if it runs on the managed service. Only such a session keeps its audio
  /// through an outage and saves itself as a note.
  std::optional<auth::AccountIdentity> managed_account;
  /// Stopped once the session is over, to end a request that would outlast it; but not while
  /// what the stop left behind is still sent, to arrive late.
  std::stop_source give_up;
};

/// The active model. One that fails only after the start says so as `live://error`.
Result<LiveEngineChoice> choose_local_engine(const models::LocalModels& models,
                                             const EventBus& events);

/// Its failures go out as `live://error`, a windowed engine's only while its session runs. `stop`
/// gives up connecting.
LiveEngineChoice choose_cloud_engine(const providers::CloudChoice& cloud, const EventBus& events,
                                     const std::stop_token& stop);

}  // namespace dorsk::session
