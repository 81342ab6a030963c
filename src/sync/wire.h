#pragma once

#include "dorsk/library/note.h"

// The JSON of the server's note store.

namespace dorsk::sync {

struct RemoteNote {
  library::NoteRecord note;  ///< Its id is not part of the document.
  std::int64_t revision = 0;
};

struct ChangeItemBody {
  std::string id;
  std::int64_t revision = 0;
  bool deleted = false;
};

/// One page of the change feed.
struct ChangesBody {
  std::vector<ChangeItemBody> items;
  std::int64_t next_since = 0;
  bool has_more = false;
};

/// What is sent to store a note. The server decides the revision.
Json note_body(const library::NoteRecord& note);

// None when a member is missing or of the wrong type. Of a repeated member the last one counts.
std::optional<RemoteNote> read_remote_note(const Json& body);
std::optional<ChangesBody> read_changes(const Json& body);

/// Full stops are encoded too, so that no id reads as "." or "..".
std::string encode_path_segment(std::string_view id);

}  // namespace dorsk::sync
