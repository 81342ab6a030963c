#include "session/events.h"

namespace dorsk::session {
namespace {

std::string_view display_name(SourceKind kind) {
  switch (kind) {
    case SourceKind::Mic: return "Microphone";
    case SourceKind::System: return "System";
    case SourceKind::File: break;
  }
  return "File";
}

}  // namespace

Json to_json(const SegmentEvent& event) {
  const TranscriptSegment& segment = event.segment;
  return Json::object({{"id", segment.utterance},
                       {"text", segment.text},
                       {"startMs", to_millis(segment.start)},
                       {"endMs", to_millis(segment.end)},
                       {"source", display_name(segment.source)},
                       {"speaker", segment.speaker},
                       {"isFinal", segment.is_final},
                       {"auxText", segment.aux_text},
                       {"restored", event.restored}});
}

}  // namespace dorsk::session
