#pragma once

#include <map>

#include "dorsk/base/json_reader.h"
#include "dorsk/core/transcript.h"

namespace dorsk::library {

enum class ExportFormat { Text, Srt, WebVtt, Markdown, Json, Csv };

/// "txt" or "text", "srt", "vtt", "md" or "markdown", "json", "csv", in any case.
std::optional<ExportFormat> parse_export_format(std::string_view name);

/// What is known about a transcript besides its text. Absent and empty are different things.
struct MarkdownMetaInput {
  std::optional<std::string> title;
  std::optional<std::string> date;
  std::optional<std::string> language;
  std::optional<std::string> scenario;
  std::optional<std::string> engine;
  std::optional<std::string> summary;
};

void read_fields(RecordReader& reader, MarkdownMetaInput& meta);

using SummaryFields = std::map<std::string, std::optional<std::string>>;

struct ExportContext {
  SummaryFields summary_fields;
  MarkdownMetaInput meta;
};

/// The bytes of the export file. Segments keep their order; blank ones are left out.
std::string render_export(const Transcript& segments, ExportFormat format,
                          const ExportContext& context);

}  // namespace dorsk::library
