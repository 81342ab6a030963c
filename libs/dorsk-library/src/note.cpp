/*
 * Builds, changes and renders notes, and converts them between live transcript segments, stored
 * segments and JSON. A new note goes through to_stored_segments() and later additions through
 * merge_segments(); both paths leave idx counting from 0 without holes and end in update_totals().
 * For export, render_note() turns the stored segments back into a transcript and hands it to the
 * shared renderer.
 */
#include "dorsk/library/note.h"

#include <algorithm>

#include "dorsk/base/text.h"
#include "export/formats.h"

namespace dorsk::library {
namespace {

// Must run after each change to the segments. The duration only grows: a note of 60000 ms whose
// last segment ends at 58000 keeps 60000, while a segment ending at 61000 raises it.
void update_totals(NoteRecord& note) {
  note.meeting.segment_count = std::ssize(note.segments);
  for (const Segment& segment : note.segments) {
    note.meeting.duration_ms = std::max(note.meeting.duration_ms, segment.end_ms);
  }
}

// Stored numbers are signed, and a negative one converted directly would wrap around to a huge
// unsigned value: -1 becomes 0 here.
std::uint64_t at_least_zero(std::int64_t value) { return std::max<std::int64_t>(value, 0); }

// Accepts whatever a row may hold: negative times and indexes become 0, and an unknown source name
// counts as a file.
TranscriptSegment to_transcript_segment(const Segment& stored) {
  TranscriptSegment segment{
      .text = stored.text,
      .start = duration_from_millis(at_least_zero(stored.start_ms)),
      .end = duration_from_millis(at_least_zero(stored.end_ms)),
      .utterance = at_least_zero(stored.idx),
      .is_final = true,
      .source = parse_source_name(stored.source).value_or(SourceKind::File),
  };
  // A speaker number that is negative or too large for 32 bits is dropped, leaving the segment
  // without a speaker, since narrowing it could name a different one.
  if (stored.speaker && std::in_range<std::uint32_t>(*stored.speaker)) {
    segment.speaker = *stored.speaker;
  }
  return segment;
}

}  // namespace

Json to_json(const Segment& segment) {
  return Json::object({{"idx", segment.idx},
                       {"start_ms", segment.start_ms},
                       {"end_ms", segment.end_ms},
                       {"speaker", segment.speaker},
                       {"source", segment.source},
                       {"text", segment.text}});
}

Json to_json(const Meeting& meeting) {
  return Json::object({{"id", meeting.id},
                       {"title", meeting.title},
                       {"started_at_ms", meeting.started_at_ms},
                       {"duration_ms", meeting.duration_ms},
                       {"language", meeting.language},
                       {"engine", meeting.engine},
                       {"summary", meeting.summary},
                       {"segment_count", meeting.segment_count},
                       {"audio_gaps", meeting.audio_gaps},
                       {"scenario", meeting.scenario},
                       {"summary_fields", meeting.summary_fields}});
}

Json to_json(const NoteRecord& note) {
  return Json::object({{"meeting", note.meeting}, {"segments", note.segments}});
}

Json to_json(const NoteListItem& item) {
  return Json::object({{"id", item.id},
                       {"title", item.title},
                       {"started_at_ms", item.started_at_ms},
                       {"duration_ms", item.duration_ms},
                       {"language", item.language},
                       {"engine", item.engine},
                       {"preview", item.preview}});
}

// The keys must stay the same as those to_json() writes for a segment. Only the speaker may be
// absent.
void read_fields(RecordReader& reader, Segment& segment) {
  reader.required("idx", segment.idx);
  reader.required("start_ms", segment.start_ms);
  reader.required("end_ms", segment.end_ms);
  reader.optional("speaker", segment.speaker);
  reader.required("source", segment.source);
  reader.required("text", segment.text);
}

std::vector<Segment> to_stored_segments(std::span<const TranscriptSegment> transcript) {
  std::vector<Segment> stored;
  for (const TranscriptSegment& segment : transcript) {
    // Segments that are not final or hold only white space are left out.
    if (!segment.is_final || is_blank(segment.text)) continue;
    // The index is the count of segments kept so far, not the position in the transcript: if the
    // second of three is blank, the other two get 0 and 1.
    stored.push_back({.idx = std::ssize(stored),
                      .start_ms = static_cast<std::int64_t>(to_millis(segment.start)),
                      .end_ms = static_cast<std::int64_t>(to_millis(segment.end)),
                      .speaker = segment.speaker,
                      .source = std::string(source_name(segment.source)),
                      .text = std::string(trim(segment.text))});
  }
  return stored;
}

// The default title stands in only for an absent one; an empty title is kept as given. The totals
// come last because they are computed from the converted segments.
NoteRecord build_note_record(const NewNote& note) {
  NoteRecord record{.meeting = {.id = note.id,
                                .title = note.meta.title.value_or("Untitled meeting"),
                                .started_at_ms = note.started_at_ms,
                                .language = note.meta.language,
                                .engine = note.meta.engine,
                                .summary = note.meta.summary,
                                .scenario = note.meta.scenario},
                    .segments = to_stored_segments(note.transcript)};
  update_totals(record);
  return record;
}

void merge_segments(NoteRecord& note, std::vector<Segment> added) {
  std::ranges::move(added, std::back_inserter(note.segments));
  // Stability matters for equal start times: segments already in the note stay ahead of the added
  // ones, and each group keeps its own order.
  std::ranges::stable_sort(note.segments, {}, &Segment::start_ms);
  // Sorting may have interleaved old and new segments, so all are renumbered. Starts of 0 and 5000
  // merged with an added 3000 give the indexes 0, 2 and 1 respectively.
  for (std::int64_t idx = 0; Segment & segment : note.segments) segment.idx = idx++;
  update_totals(note);
}

std::string text_preview(std::string_view text, std::size_t max_chars) {
  text = trim(text);
  std::string preview(first_chars(text, max_chars));
  // Both sizes are in bytes, and the preview is a prefix of the trimmed text, so a smaller size
  // means that something was cut. The ellipsis comes on top of max_chars.
  if (preview.size() < text.size()) preview += "…";
  return preview;
}

std::string render_note(const NoteRecord& note, ExportFormat format,
                        std::optional<std::string> date) {
  const Meeting& meeting = note.meeting;
  Transcript transcript;
  std::ranges::transform(note.segments, std::back_inserter(transcript), to_transcript_segment);
  return render_export(transcript, format,
                       {.summary_fields = meeting.summary_fields.value_or(SummaryFields()),
                        .meta = {.title = meeting.title,
                                 .date = std::move(date),
                                 .language = meeting.language,
                                 .scenario = meeting.scenario,
                                 .engine = meeting.engine,
                                 .summary = meeting.summary}});
}

// A summary with any visible text is returned alone, trimmed; otherwise the transcript is rendered
// as text, without a date.
std::string note_plain_text(const NoteRecord& note) {
  if (const auto summary = trimmed(note.meeting.summary)) return std::string(*summary);
  return render_note(note, ExportFormat::Text, std::nullopt);
}

}  // namespace dorsk::library
