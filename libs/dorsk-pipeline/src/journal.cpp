/*
 * Keeps recovered text as one JSON object a line, appended and synced one at a time. A line holds
 * either a segment or the mark that the note has them. Appending first cuts off a torn tail, and
 * reading skips what does not parse, so a crash costs at most the line being written.
 */
#include "dorsk/pipeline/journal.h"

#include <set>

#include "dorsk/base/json_reader.h"
#include "dorsk/base/text.h"

namespace dorsk::pipeline {

// All five fields are required; a line that lacks one is skipped by the reader.
static void read_fields(RecordReader& reader, RecoveredSegment& segment) {
  reader.required("origin", segment.origin);
  reader.required("start_ms", segment.start_ms);
  reader.required("end_ms", segment.end_ms);
  reader.required("source", segment.source);
  reader.required("text", segment.text);
}

namespace {

IoResult<> cut_file(const Path& path, std::uint64_t length) {
  std::error_code error;
  std::filesystem::resize_file(path, length, error);
  if (error) return fail(error);
  return {};
}

IoResult<> append_journal_line(const Path& dir, const Json& value) {
  const Path path = recovered_journal_path(dir);
  TRY(create_folder(dir));
  // Opened before the read below, so that the first append finds a file to read.
  const File file = TRY(File::open(path, File::Mode::Append));

  const std::string content = TRY(read_file(path));
  const std::size_t last_line_end = content.rfind('\n');
  // If the last newline is at index 7, the first 8 bytes are whole lines; with no newline, none
  // are.
  const std::size_t whole_lines = last_line_end == std::string::npos ? 0 : last_line_end + 1;
  // Left in place, the torn tail would join the new line and make both unreadable.
  if (whole_lines < content.size()) TRY(cut_file(path, whole_lines));

  IoResult<> appended = file.write_all(value.dump() + '\n');
  if (appended) appended = file.sync();
  // A line reported as failed must not turn up in a later read. The cut is only attempted; the
  // caller gets the error of the write or sync.
  if (!appended) (void)cut_file(path, whole_lines);
  return appended;
}

}  // namespace

Path recovered_journal_path(const Path& dir) { return dir / "recovered.jsonl"; }

IoResult<> append_recovered_segment(const Path& dir, const RecoveredSegment& segment) {
  return append_journal_line(dir, Json::object({{"origin", segment.origin},
                                                {"start_ms", segment.start_ms},
                                                {"end_ms", segment.end_ms},
                                                {"source", segment.source},
                                                {"text", segment.text}}));
}

IoResult<> mark_journal_in_note(const Path& dir) {
  return append_journal_line(dir, Json::object({{"in_note", true}}));
}

IoResult<RecoveredJournal> read_recovered_segments(const Path& dir) {
  auto read = read_file(recovered_journal_path(dir));
  // Only absence counts as empty; any other read error is passed on.
  if (!read && read.error() == std::errc::no_such_file_or_directory) return RecoveredJournal();
  const std::string content = TRY(std::move(read));

  RecoveredJournal journal;
  std::set<std::string> origins;
  for (const std::string_view line : split(content, '\n')) {
    const auto json = Json::parse(line);
    if (!json || !json->is_object()) continue;
    if ((*json)["in_note"].as_bool() == true) {
      journal.in_note = true;
    } else if (auto segment = from_json<RecoveredSegment>(*json)) {
      // When an origin was appended twice, the first line wins.
      if (origins.insert(segment->origin).second) journal.segments.push_back(std::move(*segment));
    }
  }
  return journal;
}

bool recovered_journal_exists(const Path& dir) { return is_file(recovered_journal_path(dir)); }

IoResult<> remove_recovered_journal(const Path& dir) {
  return remove_file(recovered_journal_path(dir));
}

}  // namespace dorsk::pipeline
