// The formats for other programs, JSON and CSV, which carry speaker indices as they are.

#include <algorithm>

#include "dorsk/base/text.h"
#include "export/formats.h"

namespace dorsk::library {
namespace {

/// A spreadsheet would run such a cell.
bool looks_like_formula(std::string_view text) {
  // Comparing with 0 asks for the first character; a text with no match gives `npos` and so false.
  // A tab or carriage return counts only at the very start, the signs also behind leading white
  // space.
  return text.find_first_of("\t\r") == 0 || trim_start(text).find_first_of("=+-@") == 0;
}

std::string csv_cell(std::string_view text) {
  // The apostrophe goes in before the quoting, so that it ends up inside the quotes: =A1,"x"
  // becomes "'=A1,""x""".
  std::string cell = fmt::format("{}{}", looks_like_formula(text) ? "'" : "", text);
  if (cell.find_first_of(",\"\r\n") == cell.npos) return cell;
  return fmt::format("\"{}\"", replace_all(cell, "\"", "\"\""));
}

}  // namespace

std::string render_json(const Transcript& segments, const ExportContext& context) {
  Json rows = Json::array();
  // Stays empty without segments, which is not the same as a duration of 0.
  std::optional<std::uint64_t> duration_ms;
  for (const TranscriptSegment& segment : segments) {
    // Segments may overlap, so the last need not end last: ends of 5000 and then 4000 give 5000.
    duration_ms = std::max(duration_ms.value_or(0), to_millis(segment.end));
    rows.push_back(Json::object({{"start_ms", to_millis(segment.start)},
                                 {"end_ms", to_millis(segment.end)},
                                 {"source", source_name(segment.source)},
                                 {"speaker", segment.speaker},
                                 {"text", segment.text}}));
  }
  const MarkdownMetaInput& meta = context.meta;
  Json note = Json::object({{"schema", "tallowick.note/1"},
                            {"title", trimmed(meta.title)},
                            {"date", trimmed(meta.date)},
                            {"language", trimmed(meta.language)},
                            {"engine", trimmed(meta.engine)},
                            {"summary", trimmed(meta.summary)},
                            {"duration_ms", duration_ms}});
  note.set("segments", std::move(rows));
  // The scenario is written only beside summary fields; without them it does not appear in the
  // output.
  if (!context.summary_fields.empty()) {
    note.set("summaryFields", context.summary_fields);
    if (const auto scenario = trimmed(meta.scenario)) note.set("scenario", scenario);
  }
  return note.sorted().dump_pretty() + '\n';
}

std::string render_csv(const Transcript& segments, const ExportContext& context) {
  // The byte order mark lets spreadsheet programs recognise UTF-8. Every row below must fill the
  // same six columns, so a change here means changing the commas in all three row formats.
  std::string out = "\uFEFFtype,start_ms,end_ms,speaker,source,text\r\n";
  if (const auto summary = trimmed(context.meta.summary)) {
    out += fmt::format("summary,,,,,{}\r\n", csv_cell(*summary));
  }
  // The key stands in the source column. A field without a value still gets its row, with an empty
  // text.
  for (const auto& [key, value] : context.summary_fields) {
    out += fmt::format("summary_field,,,,{},{}\r\n", csv_cell(key),
                       csv_cell(trimmed(value).value_or("")));
  }
  for (const TranscriptSegment& segment : segments) {
    out +=
        fmt::format("segment,{},{},{},{},{}\r\n", to_millis(segment.start), to_millis(segment.end),
                    segment.speaker ? std::to_string(*segment.speaker) : "",
                    source_name(segment.source), csv_cell(segment.text));
  }
  return out;
}

}  // namespace dorsk::library
