#pragma once

#include "dorsk/library/export.h"

namespace dorsk::psychology {

/// Whom a session, and the draft it leaves, belongs to.
struct DraftBinding {
  std::string account_key;
  std::string client_card_id;
  std::string region_id;
  std::string company_id;
  std::int64_t consent_at_ms = 0;

  bool operator==(const DraftBinding&) const = default;
};

/// A segment as drafts and the server have it.
struct DraftSegment {
  std::int64_t idx = 0;
  std::int64_t start_ms = 0;
  std::int64_t end_ms = 0;
  std::optional<std::int64_t> speaker;
  std::string source;
  std::string text;

  bool operator==(const DraftSegment&) const = default;
};

struct DraftMeta : library::MarkdownMetaInput {};

inline constexpr std::chrono::milliseconds kDraftLifetime = 24h;

/// A finished session that waits for the psychologist's decision.
struct DraftBody {
  DraftBinding binding;
  std::string draft_id;  ///< The meeting's id.
  std::int64_t created_at_ms = 0;
  std::string meeting_id;
  std::int64_t started_at_ms = 0;
  std::optional<std::string> call_id;
  DraftMeta meta;
  std::vector<DraftSegment> segments;

  /// From this millisecond on, the draft has expired.
  std::int64_t expires_at_ms() const;
  bool has_id(std::string_view id) const { return draft_id == id && meeting_id == id; }
};

Json to_json(const DraftBinding& binding);
Json to_json(const DraftSegment& segment);
Json to_json(const DraftMeta& meta);
Json to_json(const DraftBody& draft);
void read_fields(RecordReader& reader, DraftBinding& binding);
void read_fields(RecordReader& reader, DraftSegment& segment);
void read_fields(RecordReader& reader, DraftMeta& meta);
void read_fields(RecordReader& reader, DraftBody& draft);

std::vector<DraftSegment> draft_segments_from_transcript(const Transcript& transcript);

/// What the psychologist adds to a session when keeping it.
struct SessionOutcome {
  std::optional<std::string> text;
  std::optional<library::SummaryFields> summary_fields;
};

/// The session on the server that the draft would become.
Json session_body_from_draft(const DraftBody& draft, const SessionOutcome& outcome = {});

}  // namespace dorsk::psychology
