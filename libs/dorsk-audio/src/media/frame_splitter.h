#pragma once

#include "dorsk/audio/media.h"

namespace dorsk::audio {

/// Cuts decoded blocks of any size into frames of 100 ms.
class FrameSplitter {
 public:
  explicit FrameSplitter(const FrameSink& sink) : sink_(sink) {}

  void push(SampleView interleaved, std::uint32_t rate, std::uint16_t channels);
  /// Hands out the frame begun, short as it may be.
  void flush();

  /// False once the sink has had enough.
  bool wanted() const { return wanted_; }
  /// Of everything handed out.
  Duration duration() const;

 private:
  const FrameSink& sink_;
  AudioFrame frame_;
  // Offsets are counted in samples since the last change of format, so they do not drift.
  Duration format_start_{};
  std::uint64_t samples_in_format_ = 0;
  bool wanted_ = true;
};

}  // namespace dorsk::audio
