#pragma once

#include "dorsk/base/thread.h"
#include "dorsk/platform/sound.h"
#include "linux/pulse/connection.h"

namespace dorsk::platform::pulse {

/// Records one device, running its connection's event loop on a thread of its own.
class RecordStream final : public CaptureStream {
 public:
  RecordStream(Connection connection, InputDevice device, CaptureCallbacks callbacks);

  /// Returns once the server has attached the stream to the device.
  Result<void, CaptureError> start(std::stop_token stop);

 private:
  Result<> build();
  Result<> attach(std::stop_token stop);
  bool follows_default() const;
  void follow_default();
  void record(std::stop_token stop);
  void read_available();
  bool stands_in_for_microphone() const;

  Connection connection_;
  const InputDevice device_;
  const CaptureCallbacks callbacks_;
  const std::size_t block_size_;  ///< The samples of 10 ms.
  std::vector<float> pending_;    ///< Less than a block, between reads.
  CHandle<pa_stream, pa_stream_unref> stream_;
  Thread thread_;
};

}  // namespace dorsk::platform::pulse
