#pragma once

#include "dorsk/core/audio.h"

namespace dorsk::audio {

/// Collects a recording's 16 kHz samples, sizing its room by the length the file's header
/// declares. Room that is reserved but never written costs no memory where the system overcommits,
/// but a system that does not refuses what it cannot back, so a short file asks for about its own
/// length and a header that claims more is believed for an hour at most. Growing holds the old and
/// the new buffer at once, so it happens rarely and in measured steps, never by doubling. Used by
/// one thread.
class SampleBuffer {
 public:
  /// `declared` is negative when the header declares no length.
  explicit SampleBuffer(Duration declared);

  void append(SampleView samples);

  Samples take() && { return std::move(samples_); }

 private:
  std::size_t room_to_grow_to(std::size_t needed) const;

  Duration declared_;
  Samples samples_;
};

}  // namespace dorsk::audio
