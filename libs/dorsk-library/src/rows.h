#pragma once

#include "dorsk/library/note.h"
#include "sqlite.h"

// Notes and settings as rows. What writes belongs inside a transaction of the caller.

namespace dorsk::library {

LibraryResult<std::optional<Meeting>> select_meeting(sqlite::Connection& db, std::string_view id);
LibraryResult<std::vector<Segment>> select_segments(sqlite::Connection& db, std::string_view id);

/// Replaces the note's row and segments and drops its chunks. Never lowers its count of gaps.
LibraryResult<> write_meeting(sqlite::Connection& db, const NoteRecord& note);

std::optional<std::string> summary_fields_json(const std::optional<SummaryFields>& fields);

LibraryResult<std::optional<std::string>> read_meta(sqlite::Connection& db, std::string_view key);
LibraryResult<> write_meta(sqlite::Connection& db, std::string_view key, std::string_view value);

}  // namespace dorsk::library
