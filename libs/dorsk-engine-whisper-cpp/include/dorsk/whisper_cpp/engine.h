#pragma once

#include <memory>

#include "dorsk/base/file.h"
#include "dorsk/core/engine.h"

namespace dorsk::whisper_cpp {

struct EngineConfig {
  Path model;
  /// Empty or "auto" detects it: for each file anew, for live windows once.
  std::string language;
  /// 0 adapts the threads of each decoding to the cores that other programs leave free.
  int threads = 0;
  float temperature_inc = 0.2F;
  float entropy_thold = 2.4F;
  float logprob_thold = -1.0F;
  float no_speech_thold = 0.6F;

  /// With the threads and thresholds that the `DORSK_` variables ask for.
  static EngineConfig from_environment(Path model, std::string language);
};

/// Loads a ggml Whisper model. Live windows give at most one untimed segment; files give
/// Whisper's own segments, without those heard where the recording stays at its quiet level.
/// Whisper's notes on what is not speech never appear. Samples must be at `kSpeechRate`.
CoreResult<std::unique_ptr<OfflineEngine>> create_engine(const EngineConfig& config);

}  // namespace dorsk::whisper_cpp
