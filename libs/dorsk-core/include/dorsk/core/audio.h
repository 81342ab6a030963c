#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "dorsk/base/duration.h"
#include "dorsk/core/error.h"

namespace dorsk {

/// The rate at which speech is detected, cleaned and recognised.
inline constexpr std::uint32_t kSpeechRate = 16000;

/// Nominally between -1 and 1.
using Samples = std::vector<float>;
using SampleView = std::span<const float>;

/// One block of audio, moved from its producer to its consumer.
struct AudioFrame {
  Samples samples;  ///< Interleaved.
  /// Where the block starts: the time since its source was opened, or its offset in a file.
  Duration captured_at{};
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 1;  ///< 0 counts as 1.
};

/// Zero when the rate is 0.
Duration samples_to_duration(std::uint64_t count, std::uint32_t rate = kSpeechRate);
/// The nearest whole number of samples; none before the start.
std::uint64_t duration_to_samples(Duration duration, std::uint32_t rate = kSpeechRate);
Duration frame_duration(const AudioFrame& frame);

enum class SourceKind : std::uint8_t { Mic, System, File };

/// "mic", "system" or "file": the form in stored files and exports.
std::string_view source_name(SourceKind kind);
std::optional<SourceKind> parse_source_name(std::string_view name);

struct SourceInfo {
  std::string name;
  SourceKind kind = SourceKind::Mic;
};

/// A stream of frames, pulled by one thread.
class AudioSource {
 public:
  virtual ~AudioSource() = default;

  virtual SourceInfo info() const = 0;

  /// Waits for the next frame. None at the end of the stream, after which, as after an error, the
  /// source is not pulled again. Once `stop` is requested it no longer waits: it gives the frames
  /// it has, then none.
  virtual CoreResult<std::optional<AudioFrame>> next_frame(std::stop_token stop) = 0;
};

}  // namespace dorsk
