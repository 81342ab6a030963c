#pragma once

#include "dorsk/library/export.h"

namespace dorsk::library {

/// One stored piece of a note's transcript. Times count from the start of the recording.
struct Segment {
  std::int64_t idx = 0;
  std::int64_t start_ms = 0;
  std::int64_t end_ms = 0;
  std::optional<std::int64_t> speaker;
  std::string source;  ///< A `source_name`, unless a server said otherwise.
  std::string text;

  bool operator==(const Segment&) const = default;
};

struct Meeting {
  std::string id;
  std::string title;
  std::int64_t started_at_ms = 0;  ///< Since the Unix epoch.
  std::int64_t duration_ms = 0;
  std::optional<std::string> language;
  std::optional<std::string> engine;
  std::optional<std::string> summary;
  std::int64_t segment_count = 0;
  std::int64_t audio_gaps = 0;  ///< Stretches of audio that were lost. Never leaves this machine.
  std::optional<std::string> scenario;
  std::optional<SummaryFields> summary_fields;

  bool operator==(const Meeting&) const = default;
};

struct NoteRecord {
  Meeting meeting;
  std::vector<Segment> segments;

  bool operator==(const NoteRecord&) const = default;
};

struct NoteListItem {
  std::string id;
  std::string title;
  std::int64_t started_at_ms = 0;
  std::int64_t duration_ms = 0;
  std::optional<std::string> language;
  std::optional<std::string> engine;
  std::string preview;
};

/// A transcript on its way into the library.
struct NewNote {
  std::string id;
  MarkdownMetaInput meta;  ///< Its date is not stored.
  std::int64_t started_at_ms = 0;
  Transcript transcript;
  /// The origins of the recovered fragments that `transcript` already holds, so that
  /// `replace_transcript` does not add them again.
  std::vector<std::string> merged_origins;
};

Json to_json(const Segment& segment);
Json to_json(const Meeting& meeting);
Json to_json(const NoteRecord& note);
Json to_json(const NoteListItem& item);
void read_fields(RecordReader& reader, Segment& segment);

/// The final segments that are not blank, trimmed and numbered in their order.
std::vector<Segment> to_stored_segments(std::span<const TranscriptSegment> transcript);
NoteRecord build_note_record(const NewNote& note);

/// Adds segments and renumbers all by start time; of equal starts the note's own come first.
/// The note's duration only grows.
void merge_segments(NoteRecord& note, std::vector<Segment> added);

/// The trimmed text, cut to `max_chars` characters and "…" when it is longer.
std::string text_preview(std::string_view text, std::size_t max_chars);

std::string render_note(const NoteRecord& note, ExportFormat format,
                        std::optional<std::string> date);
/// The summary, or the transcript when there is none.
std::string note_plain_text(const NoteRecord& note);

}  // namespace dorsk::library
