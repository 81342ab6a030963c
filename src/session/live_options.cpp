/*
 * Reads the arguments of a session start from a record with camel-case keys. A meeting or a bind
 * request needs all its fields, whereas each of the options themselves may be left out.
 */
#include "session/live_options.h"

namespace dorsk::session {

void read_fields(RecordReader& reader, LiveMeeting& meeting) {
  reader.name("LiveMeeting");
  reader.required("id", meeting.id);
  reader.required("meta", meeting.meta);
  reader.required("autoSave", meeting.auto_save);
  reader.required("startedAtMs", meeting.started_at_ms);
}

void read_fields(RecordReader& reader, BindRequest& request) {
  reader.name("BindRequest");
  reader.required("clientCardId", request.client_card_id);
  reader.required("consentAtMs", request.consent_at_ms);
  reader.required("meetingId", request.meeting_id);
  reader.required("startedAtMs", request.started_at_ms);
  reader.required("meta", request.meta);
}

void read_fields(RecordReader& reader, LiveOptions& options) {
  reader.name("LiveOptions");
  // The defaults are those of the struct: no meeting, no engine named, `assist` false.
  reader.optional("meeting", options.meeting);
  reader.optional("engine", options.engine);
  reader.optional("params", options.params);
  reader.optional("assist", options.assist);
  reader.optional("cloudModel", options.cloud_model);
  reader.optional("cloudProvider", options.cloud_provider);
  reader.optional("psychology", options.psychology);
}

}  // namespace dorsk::session
