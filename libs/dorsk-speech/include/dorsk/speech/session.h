#pragma once

#include <functional>
#include <memory>

#include "dorsk/core/engine.h"

namespace dorsk::speech {

struct SessionOptions {
  /// Called once, by `feed`, when the recogniser has failed and will hear nothing more.
  std::function<void()> on_failure;
  Duration finish_limit = 60s;
};

/// A session on the living `SpeechBridge`; the language "auto" is the system's. Its `finish` waits
/// for the last results, at most for `finish_limit`, and gives all that was not handed out yet as
/// one text.
CoreResult<std::unique_ptr<StreamingSession>> start_apple_speech_session(
    std::string_view language, SessionOptions options = {});

}  // namespace dorsk::speech
