#pragma once

#include <cstddef>
#include <memory>

#include "dorsk/speech/analyzer.h"

// On-device speech recognition behind four C functions. Safe to call from any thread.

extern "C" {

/// Called on the bridge's own thread, also after the stop; `text` is valid during the call. A
/// failure shows as one empty final result. The last call, and only that, has a null `text`:
/// from then on `context` is not used.
using DorskSpeechCallback = void (*)(void* context, const char* text, bool is_final);

bool dorsk_applespeech_available();

/// A null locale is "en-US", and "auto" the system's. Gives a handle; or null, and then never
/// calls back.
void* dorsk_applespeech_start(const char* locale, void* context, DorskSpeechCallback callback);

/// Copies mono samples. Until the recogniser is ready, only the first two seconds are kept. A rate
/// below 1 Hz drops them.
void dorsk_applespeech_feed(void* handle, const float* samples, std::ptrdiff_t count, double rate);

/// Ends the input and gives up the handle. The last results follow in the background.
void dorsk_applespeech_stop(void* handle);
}

namespace dorsk::speech {

/// While it lives, the functions above work, with its analyzers; there is one at a time.
/// Destroying it cuts every recognition short and waits for their last callbacks.
class SpeechBridge {
 public:
  explicit SpeechBridge(AnalyzerFactory analyzers);
  SpeechBridge(const SpeechBridge&) = delete;
  SpeechBridge& operator=(const SpeechBridge&) = delete;
  ~SpeechBridge();
};

}  // namespace dorsk::speech
