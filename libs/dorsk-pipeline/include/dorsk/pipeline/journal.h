#pragma once

#include <vector>

#include "dorsk/base/file.h"

// `recovered.jsonl` in a recording's folder holds the text recovered from its chunks, from before
// the audio is deleted until the text is in a note. Every append is on the device when it
// returns; a line torn by a crash is ignored. Callers take turns.

namespace dorsk::pipeline {

struct RecoveredSegment {
  std::string origin;  ///< What it was recovered from; unique within the recording.
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;
  std::string source;  ///< A `source_name`.
  std::string text;

  bool operator==(const RecoveredSegment&) const = default;
};

struct RecoveredJournal {
  std::vector<RecoveredSegment> segments;  ///< In file order; the first of each origin.
  bool in_note = false;                    ///< The recording's note already holds them.
};

Path recovered_journal_path(const Path& dir);

IoResult<> append_recovered_segment(const Path& dir, const RecoveredSegment& segment);
IoResult<> mark_journal_in_note(const Path& dir);

/// A missing journal is an empty one.
IoResult<RecoveredJournal> read_recovered_segments(const Path& dir);

bool recovered_journal_exists(const Path& dir);
/// A missing journal is no failure.
IoResult<> remove_recovered_journal(const Path& dir);

}  // namespace dorsk::pipeline
