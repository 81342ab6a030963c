/*
 * Turns a transcript into draft segments, converts drafts to and from the JSON that
 * draft_store.cpp seals, and builds the session body for the server. to_json and read_fields carry
 * the whole record through storage, so the keys of each pair must agree. session_body_from_draft
 * then serves both the preview of an opened draft and the upload of a kept one.
 */
#include "psychology/draft.h"

namespace dorsk::psychology {

std::int64_t DraftBody::expires_at_ms() const {
  // Creation times past this point are pulled back to it, since adding the lifetime of 86,400,000
  // ms would overflow, which is undefined for signed integers. A creation time of 1,000 expires at
  // 86,401,000, and the largest int64 yields itself.
  constexpr std::int64_t kLatest =
      std::numeric_limits<std::int64_t>::max() - kDraftLifetime.count();
  return std::min(created_at_ms, kLatest) + kDraftLifetime.count();
}

Json to_json(const DraftBinding& binding) {
  return Json::object({{"accountKey", binding.account_key},
                       {"clientCardId", binding.client_card_id},
                       {"regionId", binding.region_id},
                       {"companyId", binding.company_id},
                       {"consentAtMs", binding.consent_at_ms}});
}

void read_fields(RecordReader& reader, DraftBinding& binding) {
  reader.required("accountKey", binding.account_key);
  reader.required("clientCardId", binding.client_card_id);
  reader.required("regionId", binding.region_id);
  reader.required("companyId", binding.company_id);
  reader.required("consentAtMs", binding.consent_at_ms);
}

// The same form goes into the sealed file and into the body sent to the server, so a changed key
// affects both.
Json to_json(const DraftSegment& segment) {
  return Json::object({{"idx", segment.idx},
                       {"startMs", segment.start_ms},
                       {"endMs", segment.end_ms},
                       {"speaker", segment.speaker},
                       {"source", segment.source},
                       {"text", segment.text}});
}

void read_fields(RecordReader& reader, DraftSegment& segment) {
  reader.name("LiveOutcomeSegment");  // As `psychology_live_outcome` calls it.
  reader.required("idx", segment.idx);
  reader.required("startMs", segment.start_ms);
  reader.required("endMs", segment.end_ms);
  reader.optional("speaker", segment.speaker);
  reader.required("source", segment.source);
  reader.required("text", segment.text);
}

Json to_json(const DraftMeta& meta) {
  return Json::object({{"title", meta.title},
                       {"date", meta.date},
                       {"engine", meta.engine},
                       {"language", meta.language},
                       {"summary", meta.summary},
                       {"scenario", meta.scenario}});
}

// Each of these fields may be missing, although DraftBody requires the meta object itself.
void read_fields(RecordReader& reader, DraftMeta& meta) {
  reader.optional("title", meta.title);
  reader.optional("date", meta.date);
  reader.optional("engine", meta.engine);
  reader.optional("language", meta.language);
  reader.optional("summary", meta.summary);
  reader.optional("scenario", meta.scenario);
}

Json to_json(const DraftBody& draft) {
  return Json::object({{"binding", draft.binding},
                       {"draftId", draft.draft_id},
                       {"createdAtMs", draft.created_at_ms},
                       {"meetingId", draft.meeting_id},
                       {"startedAtMs", draft.started_at_ms},
                       {"callId", draft.call_id},
                       {"meta", draft.meta},
                       {"segments", draft.segments}});
}

void read_fields(RecordReader& reader, DraftBody& draft) {
  // A draft that lacks a required field does not parse, so open_sealed_draft returns nothing and
  // the next sweep that reads it deletes it as damaged. Making a new field required would
  // therefore cost the drafts already on disk.
  reader.required("binding", draft.binding);
  reader.required("draftId", draft.draft_id);
  reader.required("createdAtMs", draft.created_at_ms);
  reader.required("meetingId", draft.meeting_id);
  reader.required("startedAtMs", draft.started_at_ms);
  reader.optional("callId", draft.call_id);
  reader.required("meta", draft.meta);
  reader.required("segments", draft.segments);
}

std::vector<DraftSegment> draft_segments_from_transcript(const Transcript& transcript) {
  std::vector<DraftSegment> segments;
  for (const TranscriptSegment& segment : transcript) {
    // The size before the push is the next index, so they run 0, 1, 2 without gaps. Dividing by
    // 1ms gives a bare count: a start of 2s becomes 2000.
    segments.push_back({.idx = std::ssize(segments),
                        .start_ms = segment.start / 1ms,
                        .end_ms = segment.end / 1ms,
                        .speaker = segment.speaker,
                        .source = std::string(source_name(segment.source)),
                        .text = segment.text});
  }
  return segments;
}

Json session_body_from_draft(const DraftBody& draft, const SessionOutcome& outcome) {
  std::int64_t duration_ms = 0;
  // Takes the latest end, whatever the order of the segments: ends of 4000, 9000 and 7000 give
  // 9000. A draft without segments gives 0.
  for (const DraftSegment& segment : draft.segments) {
    duration_ms = std::max(duration_ms, segment.end_ms);
  }
  return Json::object({{"startedAtMs", draft.started_at_ms},
                       {"durationMs", duration_ms},
                       {"language", draft.meta.language},
                       {"segments", draft.segments},
                       {"summaryFields", outcome.summary_fields},
                       {"outcomeText", outcome.text}})
      .sorted();
}

}  // namespace dorsk::psychology
