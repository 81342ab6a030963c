#pragma once

#include "dorsk/library/note.h"

namespace dorsk::notes {

/// Percent-encodes a text for a "mailto:" link, every line end as CR LF.
std::string mailto_encode(std::string_view text);
/// As many whole characters as fit into `budget` bytes once encoded.
std::string mailto_encode_within(std::string_view text, std::size_t budget);

struct EmailLink {
  std::string url;
  bool truncated = false;
};

Json to_json(const EmailLink& link);

/// A link short enough for mail programs. A text that had to be cut ends with `truncated_note`.
EmailLink note_email_link(const library::NoteRecord& note, std::string_view truncated_note);

}  // namespace dorsk::notes
