#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dorsk/core/audio.h"

namespace dorsk {

struct WordTiming {
  std::string text;  ///< Keeps the white space that the recogniser put before the word.
  Duration start{};
  Duration end{};

  bool operator==(const WordTiming&) const = default;
};

/// One piece of transcript. Times are on the capture timeline of its source.
struct TranscriptSegment {
  std::string text;
  std::vector<WordTiming> words;
  std::optional<std::string> aux_text;   ///< A second line, such as a translation.
  std::optional<std::uint32_t> speaker;  ///< Counts from 0.
  std::optional<float> aux_value;        ///< An engine's own; carried along, never interpreted.
  Duration start{};
  Duration end{};
  std::uint64_t utterance = 0;  ///< Shared by the partial results and the final one.
  bool is_final = false;
  SourceKind source = SourceKind::Mic;

  bool operator==(const TranscriptSegment&) const = default;
};

using Transcript = std::vector<TranscriptSegment>;

/// Moves a segment and its words later by `offset`.
void shift_segment(TranscriptSegment& segment, Duration offset);

/// Moves a segment to [from, to], each word to where it was within it, in proportion.
void move_segment_into(TranscriptSegment& segment, Duration from, Duration to);

}  // namespace dorsk
