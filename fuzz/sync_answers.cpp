/*
 * Plays hostile or broken server answers against the sync parsers. Bytes that are not JSON end the
 * run at once; the rest is read both as one note and as a list of changes. A note that parses goes
 * on through the store, search, the export formats and the email link, and finally back into its
 * wire form.
 */
#include "dorsk/base/text.h"
#include "dorsk/library/search.h"
#include "dorsk/library/sync_state.h"
#include "fuzzing.h"
#include "notes/email.h"
#include "sync/wire.h"

using namespace dorsk;
using fuzzing::require;

namespace {

/// Whatever the server sends can be stored, shown, found, exported and sent back unchanged.
void use_note(const sync::RemoteNote& remote) {
  // The store outlives one input, so the count of one required below also means that each note
  // must take the place of the last.
  static library::LibraryStore store = library::LibraryStore::open_in_memory().value();
  require(apply_remote_note(store, remote.note, remote.revision).value());
  const library::NoteRecord note = store.load_meeting("").value().value();
  require(store.list_notes().value().size() == 1);
  require(keyword_search(store, first_chars(note.meeting.title, 100), 5).has_value());
  for (const char* format : {"txt", "md", "srt", "vtt", "json", "csv"}) {
    (void)render_note(note, library::parse_export_format(format).value(), std::nullopt);
  }
  require(notes::note_email_link(note, "").url.size() <= 1800);

  // Going through text covers dumping and parsing as well as the conversion itself.
  Json sent = Json::parse(sync::note_body(note).dump()).value();
  sent.set("revision", remote.revision);
  require(sync::note_body(sync::read_remote_note(sent).value().note) == sync::note_body(note));
}

}  // namespace

FUZZ(bytes) {
  const auto body = Json::parse(bytes);
  if (!body) return;
  if (const auto remote = sync::read_remote_note(*body)) use_note(*remote);
  for (const auto& item : sync::read_changes(*body).value_or(sync::ChangesBody()).items) {
    require(sync::encode_path_segment(item.id).find_first_of("/.?# \r\n") == std::string::npos);
  }
}
