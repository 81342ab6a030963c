#pragma once

#include "dorsk/core/audio.h"

// The interchangeable stages between a source and an engine. Each object belongs to one thread.

namespace dorsk {

/// One stretch of detected speech, mono at `kSpeechRate`.
struct SpeechChunk {
  Samples samples;
  Duration start{};  ///< The capture time of the first sample.
};

class Denoiser {
 public:
  virtual ~Denoiser() = default;
  /// Mono in, mono out, at the same rate and of the same length.
  virtual Samples process(SampleView samples, std::uint32_t rate) = 0;
  /// The fixed number of samples by which the output lags behind the input.
  virtual std::size_t delay(std::uint32_t /*rate*/) const { return 0; }
};

/// Cuts a continuous stream, mono at `kSpeechRate`, into speech chunks.
class Segmenter {
 public:
  virtual ~Segmenter() = default;
  /// The chunks that this block completes, in time order.
  virtual std::vector<SpeechChunk> accept(SampleView samples, Duration captured_at,
                                          Duration duration) = 0;
  /// Ends the input and hands out what is still held.
  virtual std::vector<SpeechChunk> flush() = 0;
  /// A copy of the speech in progress, when there is enough to show.
  virtual std::optional<SpeechChunk> current() const = 0;
  virtual bool is_speaking() const = 0;
  /// Forgets all it was given, to hear another stream from its start.
  virtual void reset() = 0;
};

/// Removes the far end from the microphone; both are mono at `kSpeechRate`.
class EchoCanceller {
 public:
  virtual ~EchoCanceller() = default;
  virtual void push_reference(SampleView samples) = 0;
  /// May return more or fewer samples than it was given, as it buffers.
  virtual Samples process_capture(SampleView samples) = 0;
};

class SpeakerEmbedder {
 public:
  virtual ~SpeakerEmbedder() = default;
  /// The number of the speaker heard in `samples`; a voice not heard before gets a new one.
  virtual CoreResult<std::uint32_t> embed(SampleView samples, std::uint32_t rate) = 0;
};

}  // namespace dorsk
