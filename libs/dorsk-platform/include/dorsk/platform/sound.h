#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "dorsk/base/result.h"

namespace dorsk::platform {

/// Something to record from, and the format in which to record it.
struct InputDevice {
  std::string id;    ///< Means something only to the sound system that gave it.
  std::string name;  ///< For the user; empty when the device has none.
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
};

/// Both are called on the stream's own thread and must not wait.
struct CaptureCallbacks {
  /// Ten milliseconds of interleaved samples.
  std::function<void(std::span<const float>)> on_samples;
  /// The device or the sound server has gone; nothing follows.
  std::function<void(const std::string&)> on_error;
};

struct CaptureError {
  enum class Step { Build, Start };

  Step step;
  std::string message;
};

/// A running recording. Destroying it releases the device at once; no callback runs afterwards.
class CaptureStream {
 public:
  virtual ~CaptureStream() = default;
};

/// The machine's sound input. Calls wait for the sound server and fail as soon as `stop` is
/// requested, which is how a caller limits their time. Safe to call from any thread.
class SoundSystem {
 public:
  virtual ~SoundSystem() = default;

  /// Microphones and the like. A stream on one of them ends when the device goes away.
  virtual Result<std::vector<InputDevice>> input_devices(std::stop_token stop) = 0;
  /// None on a machine without one. A stream on it follows the user's choice of default.
  virtual Result<std::optional<InputDevice>> default_input(std::stop_token stop) = 0;
  /// What the default output plays, as an input; otherwise like `default_input`.
  virtual Result<std::optional<InputDevice>> playback_monitor(std::stop_token stop) = 0;

  virtual Result<std::unique_ptr<CaptureStream>, CaptureError> capture(const InputDevice& device,
                                                                       CaptureCallbacks callbacks,
                                                                       std::stop_token stop) = 0;
};

/// PulseAudio, or PipeWire in its place. Every call connects anew, so a sound server that starts
/// or restarts later is found.
std::shared_ptr<SoundSystem> system_sound();

// Linux asks for no permission to record: one counts as granted when the facility behind it works.
// These give a sound server two seconds to answer.

bool microphone_permitted(SoundSystem& sound);
bool system_audio_permitted(SoundSystem& sound);

}  // namespace dorsk::platform
