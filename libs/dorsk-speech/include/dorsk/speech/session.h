#pragma once

#include <memory>

#include "dorsk/core/engine.h"

namespace dorsk::speech {

/// The locale in which to recognise the user's transcription language; "auto" is the system's.
std::string speech_locale(std::string_view language);

/// A session on the living `SpeechBridge`. Its `finish` waits for the last results, at most for
/// `finish_limit`, and gives all that was not handed out yet as one text.
CoreResult<std::unique_ptr<StreamingSession>> start_apple_speech_session(
    std::string_view language, Duration finish_limit = 60s);

}  // namespace dorsk::speech
