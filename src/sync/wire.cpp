#include "sync/wire.h"

#include "dorsk/base/encoding.h"
#include "dorsk/base/text.h"

namespace dorsk::sync {

static void read_fields(RecordReader& reader, RemoteNote& remote) {
  library::Meeting& meeting = remote.note.meeting;
  reader.required("title", meeting.title);
  reader.required("started_at_ms", meeting.started_at_ms);
  reader.required("duration_ms", meeting.duration_ms);
  reader.optional("language", meeting.language);
  reader.optional("engine", meeting.engine);
  reader.optional("summary", meeting.summary);
  reader.required("revision", remote.revision);
  reader.required("segments", remote.note.segments);
  reader.optional("scenario", meeting.scenario);
  reader.optional("summaryFields", meeting.summary_fields);
}

static void read_fields(RecordReader& reader, ChangeItemBody& item) {
  reader.required("id", item.id);
  reader.required("revision", item.revision);
  reader.required("deleted", item.deleted);
}

static void read_fields(RecordReader& reader, ChangesBody& page) {
  reader.required("items", page.items);
  reader.required("next_since", page.next_since);
  reader.required("has_more", page.has_more);
}

template <class T>
static std::optional<T> read_record(const Json& body) {
  auto record = from_json<T>(body.sorted());  // Leaves the last of a repeated member.
  if (!record) return std::nullopt;
  return std::move(*record);
}

Json note_body(const library::NoteRecord& note) {
  const library::Meeting& meeting = note.meeting;
  Json body = Json::object({{"title", meeting.title},
                            {"started_at_ms", meeting.started_at_ms},
                            {"duration_ms", meeting.duration_ms},
                            {"language", meeting.language},
                            {"engine", meeting.engine},
                            {"summary", meeting.summary},
                            {"segments", note.segments}});
  if (meeting.scenario) body.set("scenario", meeting.scenario);
  if (meeting.summary_fields) body.set("summaryFields", meeting.summary_fields);
  return body.sorted();
}

std::optional<RemoteNote> read_remote_note(const Json& body) {
  return read_record<RemoteNote>(body);
}

std::optional<ChangesBody> read_changes(const Json& body) { return read_record<ChangesBody>(body); }

std::string encode_path_segment(std::string_view id) {
  return replace_all(replace_all(percent_encode(id), ".", "%2E"), "~", "%7E");
}

}  // namespace dorsk::sync
